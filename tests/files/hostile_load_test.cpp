// Files made to cost much: headers that announce more than the file holds,
// chunks that announce gigabytes, scans without end, sources without end.
// Each is refused (or loaded) at about the cost of the pixels it really
// holds; memory is measured as the growth of a child process's peak.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <thread>

#include "files_fixture.h"
#include "support/expect_message.h"

namespace tavik_test {
namespace {

using HostileLoad = FilesTest;

// The peak resident size since the last reset, and the reset, in KiB from
// /proc/self/status ("VmHWM") and /proc/self/clear_refs.
long resident_kib(const char* field) {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return -1;
    char line[256];
    long kib = -1;
    const size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, field, length) == 0) kib = std::atol(line + length);
    }
    std::fclose(status);
    return kib;
}

void reset_peak_resident() {
    // Memory freed earlier but still resident would serve the load unseen.
    malloc_trim(0);
    if (std::FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", refs);
        std::fclose(refs);
    }
}

// How far `body` raises the peak resident memory of a child process that
// runs it above its resident size before, in MiB; -1 if the child did not
// finish.
template <typename Body>
long peak_growth_mib(Body body) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        reset_peak_resident();
        const long before = resident_kib("VmRSS:");
        body();
        const long growth = (resident_kib("VmHWM:") - before) / 1024;
        _exit(write(pipe_ends[1], &growth, sizeof growth) == sizeof growth ? 0 : 1);
    }
    close(pipe_ends[1]);
    long growth = -1;
    if (read(pipe_ends[0], &growth, sizeof growth) != sizeof growth) growth = -1;
    close(pipe_ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? growth : -1;
}

// The message of loading `name` into an unsigned char image, or "loaded".
std::string load_message(const std::string& name, const TavikLoadOptions& options = {}) {
    try {
        Tavik<unsigned char>::get_load(name.c_str(), options);
        return "loaded";
    } catch (const TavikArgumentException& error) {
        return error.message;
    }
}

std::string refusal(const std::string& name, const std::string& reason) {
    return "Tavik<unsigned char>::get_load() : File '" + name + "' " + reason + ".";
}

uint32_t crc32(const std::string& bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (const unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

std::string big_endian(uint32_t value) {
    return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

// A PNG chunk; `length` replaces the true length where given.
std::string chunk(const std::string& name, const std::string& data, int64_t length = -1) {
    return big_endian(length < 0 ? uint32_t(data.size()) : uint32_t(length)) + name + data +
           big_endian(crc32(name + data));
}

std::string png_signature() { return "\x89PNG\r\n\x1a\n"; }

std::string ihdr(uint32_t width, uint32_t height, char depth = 8, char colour = 0, char interlace = 0) {
    return chunk("IHDR", big_endian(width) + big_endian(height) + std::string{depth, colour, 0, 0, interlace});
}

// zlib data of stored (uncompressed) blocks.
std::string stored_zlib(const std::string& raw) {
    std::string out = "\x78\x01";
    size_t at = 0;
    do {
        const size_t length = std::min<size_t>(65535, raw.size() - at);
        const bool last = at + length == raw.size();
        out += char(last);
        out += {char(length & 0xFF), char(length >> 8), char(~length & 0xFF), char((~length >> 8) & 0xFF)};
        out += raw.substr(at, length);
        at += length;
    } while (at < raw.size());
    uint32_t a = 1, b = 0;
    for (const unsigned char byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    return out + big_endian(b << 16 | a);
}

void write_text(const std::string& path, const std::string& bytes) {
    write_bytes(path, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

// A chunk that announces 2^31 - 1 bytes in a file of a few dozen: nothing
// of that size is allocated, whichever chunk it is.
TEST_F(HostileLoad, ChunksAnnouncingGigabytesCostNothing) {
    for (const char* name : {"tEXt", "zTXt", "iTXt", "sPLT", "iCCP", "prVt"}) {
        SCOPED_TRACE(name);
        const std::string file = path("chunk.png");
        write_text(file, png_signature() + ihdr(1, 1) + big_endian(0x7FFFFFFF) + name + "ab\0cd");
        EXPECT_LT(peak_growth_mib([&] { load_message(file); }), 32);
        EXPECT_EQ(load_message(file), refusal(file, "is truncated"));
    }
}

// Width and height are each checked against the pixel limit, not against a
// smaller limit of their own; beyond it the refusal says "more than the limit".
TEST_F(HostileLoad, PngSidesUpToThePixelLimit) {
    const std::string wide = path("wide.png");
    write_text(wide, png_signature() + ihdr(1200000, 1) + chunk("IDAT", stored_zlib(std::string(1200001, '\0'))) +
                         chunk("IEND", ""));
    EXPECT_EQ(load_message(wide), "loaded");
    const Tavik<unsigned char> loaded = Tavik<unsigned char>::get_load(wide.c_str());
    EXPECT_EQ(loaded.width, 1200000u);
    EXPECT_EQ(loaded.height, 1u);

    const std::string tall = path("tall.png");
    write_text(tall, png_signature() + ihdr(1, 1100000) + chunk("IEND", ""));
    TavikLoadOptions options;
    options.max_pixels = 1000;
    EXPECT_EQ(load_message(tall, options), refusal(tall, "announces 1x1100000 pixels, more than the limit of 1000"));
    const std::string huge = path("huge.png");
    write_text(huge, png_signature() + ihdr(0x7FFFFFFF, 1) + chunk("IEND", ""));
    EXPECT_EQ(load_message(huge),
              refusal(huge, "announces 2147483647x1 pixels, more than the limit of 268435456"));
}

// A header that announces more pixels than the file can code is refused
// before the picture is allocated, in every format.
TEST_F(HostileLoad, ShortFilesAnnouncingLargePicturesAllocateNothing) {
    const std::string png = path("short.png");
    write_text(png, png_signature() + ihdr(16384, 16384, 16, 6, 1) + chunk("IDAT", stored_zlib(std::string(99, '\0'))) +
                        chunk("IEND", ""));
    const std::string pgm = path("short.pgm");
    write_text(pgm, "P5 16384 16384 255\n" + std::string(1000, '\0'));
    // A JPEG of 9 x 7 whose frame header is made to say 16384 x 16384.
    const std::string jpeg = path("short.jpg");
    Tavik<unsigned char>(9, 7, 1, 3, 100).save(jpeg.c_str());
    std::vector<uint8_t> bytes = read_bytes(jpeg);
    for (size_t i = 2; i + 9 < bytes.size(); ++i) {
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {
            bytes[i + 5] = bytes[i + 7] = 0x40;
            bytes[i + 6] = bytes[i + 8] = 0x00;
            break;
        }
    }
    write_bytes(jpeg, bytes);
    for (const std::string& file : {png, pgm, jpeg}) {
        SCOPED_TRACE(file);
        EXPECT_LT(peak_growth_mib([&] { load_message(file); }), 32);
        EXPECT_NE(load_message(file).find("' is truncated (") , std::string::npos) << load_message(file);
    }
}

// An interlaced 16-bit RGBA picture, its sample at byte i of each row i * 7
// + y, written by libpng.
void write_adam7(const std::string& file, uint32_t width, uint32_t height) {
    std::FILE* out = std::fopen(file.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, out);
    png_set_IHDR(png, info, width, height, 16, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 1);
    png_write_info(png, info);
    std::vector<uint8_t> pixels(size_t{width} * height * 8);
    std::vector<png_bytep> rows(height);
    for (uint32_t y = 0; y < height; ++y) {
        rows[y] = pixels.data() + size_t{y} * width * 8;
        for (uint32_t i = 0; i < width * 8; ++i) rows[y][i] = uint8_t(i * 7 + y);
    }
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
}

// Adam7 passes land where they belong, at every size (passes of no column
// or no row included), and the picture is decoded into the result alone: no
// second picture of its size beside it (8 MiB of samples into 4 MiB).
TEST_F(HostileLoad, Adam7NeedsNoSecondPicture) {
    for (const uint32_t width : {1u, 2u, 3u, 5u, 8u, 9u, 17u}) {
        for (const uint32_t height : {1u, 2u, 4u, 7u, 9u}) {
            SCOPED_TRACE(testing::Message() << width << " x " << height);
            write_adam7(path("small.png"), width, height);
            const Tavik<int> image = Tavik<int>::get_load(path("small.png").c_str());
            ASSERT_EQ(image.width, width);
            ASSERT_EQ(image.height, height);
            ASSERT_EQ(image.channels, 4u);
            for (uint32_t c = 0; c < 4; ++c) {
                for (uint32_t y = 0; y < height; ++y) {
                    for (uint32_t x = 0; x < width; ++x) {
                        const uint32_t i = x * 8 + c * 2;
                        ASSERT_EQ(image.data[image.offset(x, y, 0, c)], int(uint8_t(i * 7 + y)) << 8 | uint8_t((i + 1) * 7 + y));
                    }
                }
            }
        }
    }
    const uint32_t size = 1024;
    const std::string file = path("adam7.png");
    write_adam7(file, size, size);
    const long growth = peak_growth_mib([&] {
        const Tavik<unsigned char> image = Tavik<unsigned char>::get_load(file.c_str());
        if (image.width != size || image.data[image.offset(5, 3, 0, 3)] != uint8_t((5 * 8 + 6) * 7 + 3)) std::abort();
    });
    EXPECT_GE(growth, 3);
    EXPECT_LT(growth, 4 + 3);
}

// A progressive JPEG may pass over its picture at most 16 times a
// component: one that repeats its last scan is refused, not decoded.
TEST_F(HostileLoad, ProgressiveJpegOfEndlessScansIsRefused) {
    const std::string made = path("progressive.jpg");
    const std::string command =
        "/usr/bin/convert -size 64x48 gradient: -colorspace Gray -interlace JPEG '" + made + "' 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::vector<uint8_t> bytes = read_bytes(made);
    EXPECT_EQ(load_message(made), "loaded");
    // The first scan runs from the first start-of-scan marker to the next
    // marker; repeated, it decodes as often as it is there.
    size_t first_scan = 0, scan_end = 0;
    for (size_t i = 0; i + 1 < bytes.size() && scan_end == 0; ++i) {
        if (bytes[i] != 0xFF) continue;
        if (first_scan == 0 && bytes[i + 1] == 0xDA) {
            first_scan = i;
            i += 2;
        } else if (first_scan != 0 && bytes[i + 1] != 0 && (bytes[i + 1] < 0xD0 || bytes[i + 1] > 0xD7)) {
            scan_end = i;
        }
    }
    ASSERT_GT(scan_end, first_scan);
    std::vector<uint8_t> repeated(bytes.begin(), bytes.begin() + long(scan_end));
    for (int i = 0; i < 40; ++i) repeated.insert(repeated.end(), bytes.begin() + long(first_scan), bytes.begin() + long(scan_end));
    repeated.insert(repeated.end(), bytes.begin() + long(scan_end), bytes.end());
    const std::string file = path("scans.jpg");
    write_bytes(file, repeated);
    EXPECT_NE(load_message(file).find("' is corrupt (JPEG: "), std::string::npos) << load_message(file);
    EXPECT_NE(load_message(file).find("more than 16 scans)"), std::string::npos) << load_message(file);
}

// A JPEG source without end (a FIFO of zeros after the first marker) is read
// up to a bound and refused as too large, with the memory of that bound only.
TEST_F(HostileLoad, EndlessJpegSourceIsTooLarge) {
    const std::string fifo = path("endless.jpg");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    std::thread writer([&] {
        const int out = open(fifo.c_str(), O_WRONLY);
        if (out < 0) return;
        const std::vector<uint8_t> zeros(1 << 16, 0);
        const uint8_t head[] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10};
        bool open_end = write(out, head, sizeof head) == sizeof head;
        while (open_end) open_end = write(out, zeros.data(), zeros.size()) > 0;
        close(out);
    });
    EXPECT_EQ(load_message(fifo), refusal(fifo, "is too large (no JPEG frame in its first 67108864 bytes)"));
    writer.join();
    std::signal(SIGPIPE, previous);
}

// Comments may follow a token without white space between them.
TEST_F(HostileLoad, PnmCommentsRightAfterATokenAreRead) {
    for (const char* header : {"P5#c\n2 1 255\n", "P5 2#c\n1 255\n", "P5 2 1 255#x\n", "P5\n#a\n2#b\n#c\n1\n255#d\n"}) {
        SCOPED_TRACE(header);
        write_text(path("comment.pgm"), std::string(header) + "\x07\x09");
        const Tavik<unsigned char> image = Tavik<unsigned char>::get_load(path("comment.pgm").c_str());
        EXPECT_EQ(elements(image), (std::vector<unsigned char>{7, 9}));
    }
}

}  // namespace
}  // namespace tavik_test
