// WebP, GIF and TIFF files that ImageMagick (img2webp, tiffcp) wrote, loaded
// and compared with what ImageMagick reads from them; round trips of every
// pixel type and channel count; animations and pages as lists.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "files_fixture.h"
#include "support/expect_message.h"
#include "tavik/files/codecs_p.h"

namespace tavik_test {
namespace {

class MoreFormats : public ::testing::Test {
protected:
    static inline std::string folder;

    static void SetUpTestSuite() {
        char name[] = "/tmp/tavik-more-variants-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
        const std::string command = std::string(TAVIK_SOURCE_DIR "/tests/files/make_more_variants.sh ") + folder;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    static void TearDownTestSuite() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    static std::string file(const std::string& name) { return folder + "/" + name; }
};

// Every frame as a viewer shows it, one after the other, as ImageMagick
// composes them.
std::vector<uint32_t> imagemagick_frames(const std::string& file) {
    return imagemagick_rgba(file + "' -coalesce '", 8);
}

uint32_t largest_difference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    EXPECT_EQ(a.size(), b.size());
    uint32_t largest = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        largest = std::max(largest, a[i] > b[i] ? a[i] - b[i] : b[i] - a[i]);
    }
    return largest;
}

struct Variant {
    const char* name;
    uint32_t channels;
    int bits;            // of the file's samples (32: float, compared as 16-bit)
    uint32_t tolerance;  // lossy files: the largest difference allowed
};

// Lossless variants equal ImageMagick's pixels; lossy WebP is within 2 of
// them (the decoders' YUV to RGB rounding differs), and a palette TIFF
// within 1 (libtiff takes the high byte of its 16-bit palette entries,
// ImageMagick rounds them). 16-bit samples give
// their high byte in unsigned char images.
TEST_F(MoreFormats, LoadAsImageMagickReadsThem) {
    const Variant variants[] = {
        {"lossy.webp", 3, 8, 2},          {"lossless.webp", 3, 8, 0},       {"lossless_alpha.webp", 4, 8, 0},
        {"lossy_alpha.webp", 4, 8, 2},    {"still.gif", 3, 8, 0},           {"transparent.gif", 4, 8, 0},
        {"interlaced.gif", 3, 8, 0},      {"grey8.tif", 1, 8, 0},           {"grey_alpha8.tif", 2, 8, 0},
        {"rgb8_lzw.tif", 3, 8, 0},        {"rgb8_deflate.tif", 3, 8, 0},    {"rgb8_packbits.tif", 3, 8, 0},
        {"rgba8.tif", 4, 8, 0},           {"rgb16.tif", 3, 16, 0},          {"rgba16.tif", 4, 16, 0},
        {"grey16.tif", 1, 16, 0},         {"rgb8_tiles.tif", 3, 8, 0},      {"rgb8_planes.tif", 3, 8, 0},
        {"palette.tif", 4, 8, 1},         {"bilevel.tif", 4, 8, 0},         {"rgb24.bmp", 3, 8, 0},
        {"palette8.bmp", 3, 8, 0},        {"palette4.bmp", 3, 8, 0},        {"palette1.bmp", 3, 8, 0},
        {"rle8.bmp", 3, 8, 0},            {"rgba32.bmp", 4, 8, 0},          {"rgb565.bmp", 3, 8, 0},
        {"core.bmp", 3, 8, 0},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        std::vector<uint32_t> expected = imagemagick_rgba(file(v.name), v.bits);
        ASSERT_EQ(expected.size(), 23u * 17u * 4u);
        const uint32_t opaque = v.bits == 16 ? 65535 : 255;
        const Tavik<int> as_int = Tavik<int>::get_load(file(v.name).c_str());
        ASSERT_EQ(as_int.width, 23u);
        ASSERT_EQ(as_int.height, 17u);
        ASSERT_EQ(as_int.channels, v.channels);
        EXPECT_LE(largest_difference(as_rgba(as_int, opaque), expected), v.tolerance);
        if (v.bits == 16) {
            for (uint32_t& sample : expected) sample >>= 8;
        }
        EXPECT_LE(largest_difference(as_rgba(Tavik<unsigned char>::get_load(file(v.name).c_str()), 255), expected),
                  v.tolerance);
    }
}

// Floating-point samples keep their value (0 to 1 here) in float images and
// are clamped into unsigned char ones.
TEST_F(MoreFormats, FloatTiffKeepsTheValues) {
    for (const char* name : {"rgb_float.tif", "rgb_float_deflate.tif"}) {
        SCOPED_TRACE(name);
        const std::vector<uint32_t> expected = imagemagick_rgba(file(name), 16);
        const Tavik<float> image = Tavik<float>::get_load(file(name).c_str());
        ASSERT_EQ(image.channels, 3u);
        Tavik<double> scaled(image.width, image.height, 1, 3);
        for (uint32_t i = 0; i < image.size(); ++i) scaled.data[i] = std::round(image.data[i] * 65535.0);
        EXPECT_LE(largest_difference(as_rgba(scaled, 65535), expected), 1u);
        const Tavik<unsigned char> bytes = Tavik<unsigned char>::get_load(file(name).c_str());
        for (uint32_t i = 0; i < bytes.size(); ++i) ASSERT_EQ(bytes.data[i], image.data[i] >= 1.0f ? 1 : 0);
    }
}

// Animations load frame by frame as ImageMagick composes them, with each
// frame's delay and the loop count; a plain load gives the first frame.
TEST_F(MoreFormats, AnimationsLoadAsListsOfComposedFrames) {
    const struct {
        const char* name;
        uint32_t frames;
        std::vector<uint32_t> delays_ms;
        uint32_t loop_count;
    } animations[] = {
        {"animated.gif", 3, {70, 120, 250}, 2},
        {"disposal.gif", 5, {100, 100, 100, 100, 100}, 0},
        {"animated.webp", 3, {70, 120, 250}, 3},
    };
    for (const auto& a : animations) {
        SCOPED_TRACE(a.name);
        TavikList<unsigned char> frames;
        TavikAnimation animation;
        frames.load(file(a.name).c_str(), TavikLoadOptions{}, &animation);
        ASSERT_EQ(frames.size, a.frames);
        EXPECT_EQ(animation.delays_ms, a.delays_ms);
        EXPECT_EQ(animation.loop_count, a.loop_count);
        std::vector<uint32_t> loaded;
        for (uint32_t i = 0; i < frames.size; ++i) {
            const std::vector<uint32_t> frame = as_rgba(frames.data[i], 255);
            loaded.insert(loaded.end(), frame.begin(), frame.end());
        }
        const std::vector<uint32_t> expected = imagemagick_frames(file(a.name));
        ASSERT_EQ(expected.size(), loaded.size());
        // ImageMagick gives a clear pixel's colour as it was before it cleared;
        // a clear pixel is compared by its alpha alone.
        for (size_t i = 0; i < loaded.size(); i += 4) {
            if (expected[i + 3] == 0) {
                ASSERT_EQ(loaded[i + 3], 0u) << "pixel " << i / 4;
                continue;
            }
            for (size_t c = 0; c < 4; ++c) ASSERT_EQ(loaded[i + c], expected[i + c]) << "sample " << i + c;
        }
        const Tavik<unsigned char> first = Tavik<unsigned char>::get_load(file(a.name).c_str());
        EXPECT_EQ(elements(first), elements(frames.data[0]));
    }
}

// A BMP file of the given header (40 bytes), palette and pixel bytes.
std::vector<uint8_t> bmp_file(int32_t width, int32_t height, uint16_t bits, uint32_t compression,
                              const std::vector<uint8_t>& palette, const std::vector<uint8_t>& pixels) {
    std::vector<uint8_t> file(54 + palette.size() + pixels.size());
    const auto put = [&](size_t at, uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) file[at + i] = static_cast<uint8_t>(value >> (8 * i));
    };
    file[0] = 'B', file[1] = 'M';
    put(2, static_cast<uint32_t>(54 + palette.size() + pixels.size()), 4);
    put(10, static_cast<uint32_t>(54 + palette.size()), 4);
    put(14, 40, 4);
    put(18, static_cast<uint32_t>(width), 4);
    put(22, static_cast<uint32_t>(height), 4);
    put(26, 1, 2);
    put(28, bits, 2);
    put(30, compression, 4);
    put(46, static_cast<uint32_t>(palette.size() / 4), 4);
    std::copy(palette.begin(), palette.end(), file.begin() + 54);
    std::copy(pixels.begin(), pixels.end(), file.begin() + 54 + static_cast<ptrdiff_t>(palette.size()));
    return file;
}

// What ImageMagick does not write: RLE4 with an absolute run, a move and a
// skipped pixel, and rows stored top-down.
TEST_F(MoreFormats, BmpRle4AndTopDownRows) {
    // Palette: black, red, green, blue (stored blue, green, red, 0).
    const std::vector<uint8_t> palette = {0, 0, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0};
    // Rows bottom-up: a run of 5 alternating 1 and 2; 3 pixels as they are
    // (3, 0, 1) and a run of two 2s; a move right by 2, a run of three 3s, the end.
    const std::vector<uint8_t> codes = {5, 0x12, 0, 0, 0, 3, 0x30, 0x10, 2, 0x22, 0, 0, 0, 2, 2, 0, 3, 0x33, 0, 1};
    const std::string rle4 = file("rle4.bmp");
    write_bytes(rle4, bmp_file(5, 3, 4, 2, palette, codes));
    const Tavik<int> image = Tavik<int>::get_load(rle4.c_str());
    ASSERT_EQ(image.channels, 3u);
    const std::vector<int> indices = {0, 0, 3, 3, 3, 3, 0, 1, 2, 2, 1, 2, 1, 2, 1};
    const int rgb[4][3] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    std::vector<int> expected(45);
    for (size_t i = 0; i < 15; ++i) {
        for (int c = 0; c < 3; ++c) expected[c * 15 + i] = rgb[indices[i]][c];
    }
    EXPECT_EQ(elements(image), expected);
    EXPECT_EQ(imagemagick_rgba(rle4, 8), as_rgba(image, 255));

    // The 24-bit file with its rows reversed and a negative height.
    std::vector<uint8_t> bytes = read_bytes(file("rgb24.bmp"));
    const uint32_t offset = bytes[10] | bytes[11] << 8, stride = (23 * 3 + 3) / 4 * 4;
    std::vector<uint8_t> flipped(bytes.begin(), bytes.begin() + offset);
    for (int row = 16; row >= 0; --row) {
        flipped.insert(flipped.end(), bytes.begin() + offset + row * stride, bytes.begin() + offset + (row + 1) * stride);
    }
    const int32_t negative = -17;
    std::memcpy(&flipped[22], &negative, 4);
    write_bytes(file("top_down.bmp"), flipped);
    EXPECT_EQ(elements(Tavik<int>::get_load(file("top_down.bmp").c_str())),
              elements(Tavik<int>::get_load(file("rgb24.bmp").c_str())));

    // An index beyond the palette, and a run past the last row, are refused.
    const std::vector<uint8_t> beyond = {0, 0, 0, 0, 255, 255, 255, 0};
    write_bytes(file("beyond.bmp"), bmp_file(2, 1, 8, 0, beyond, {0, 2, 0, 0}));
    EXPECT_THROW(Tavik<int>::get_load(file("beyond.bmp").c_str()), TavikArgumentException);
    write_bytes(file("moved.bmp"), bmp_file(4, 2, 8, 1, beyond, {0, 2, 0, 5, 2, 1, 0, 1}));
    EXPECT_THROW(Tavik<int>::get_load(file("moved.bmp").c_str()), TavikArgumentException);
}

// EXIF data holding one orientation, "Exif\0\0" and a little-endian TIFF
// block whose first directory has the one entry.
std::vector<uint8_t> exif_block(uint16_t orientation) {
    return {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0,  // header, directory at 8
            1, 0,                                                    // one entry
            0x12, 0x01, 3, 0, 1, 0, 0, 0,                            // orientation, SHORT, 1 value
            static_cast<uint8_t>(orientation), 0, 0, 0,              // the value
            0, 0, 0, 0};                                             // no next directory
}

// ImageMagick's own reading, turned upright by the orientation it finds.
std::vector<uint32_t> imagemagick_upright(const std::string& file) {
    return imagemagick_rgba(file + "' -auto-orient '", 8);
}

// A picture whose JPEG EXIF or TIFF orientation says it is turned or
// mirrored loads upright, as ImageMagick turns it; keep_orientation loads
// it as stored.
TEST_F(MoreFormats, OrientationTurnsThePictureUpright) {
    const std::string make_plain =
        "/usr/bin/convert rose: -resize '23x17!' -strip -quality 95 -sampling-factor 1x1 '" + file("plain.jpg") + "'";
    ASSERT_EQ(std::system(make_plain.c_str()), 0);
    const std::vector<uint8_t> plain = read_bytes(file("plain.jpg"));
    ASSERT_GT(plain.size(), 2u);
    TavikLoadOptions keep;
    keep.keep_orientation = true;
    for (uint16_t orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        const bool turned = orientation >= 5;
        // The EXIF block goes in an APP1 segment just after the start marker.
        const std::vector<uint8_t> exif = exif_block(orientation);
        const size_t length = exif.size() + 2;
        const uint8_t marker[4] = {0xFF, 0xE1, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
        // Made at its full size: g++ -O3 sees out-of-bounds copies in a growing one.
        std::vector<uint8_t> bytes(plain.size() + 4 + exif.size());
        std::copy(plain.begin(), plain.begin() + 2, bytes.begin());
        std::copy(marker, marker + 4, bytes.begin() + 2);
        std::copy(exif.begin(), exif.end(), bytes.begin() + 6);
        std::copy(plain.begin() + 2, plain.end(), bytes.begin() + 6 + static_cast<ptrdiff_t>(exif.size()));
        const std::string name = file("orient" + std::to_string(orientation) + ".jpg");
        write_bytes(name, bytes);
        for (const std::string& each : {name, file("orient" + std::to_string(orientation) + ".tif"),
                                        file("orient" + std::to_string(orientation) + "_palette.tif")}) {
            SCOPED_TRACE(each);
            const Tavik<unsigned char> image = Tavik<unsigned char>::get_load(each.c_str());
            EXPECT_EQ(image.width, turned ? 17u : 23u);
            // Palette entries within 1, as in LoadAsImageMagickReadsThem.
            const uint32_t tolerance = each.find("palette") != std::string::npos ? 1 : 0;
            EXPECT_LE(largest_difference(as_rgba(image, 255), imagemagick_upright(each)), tolerance);
            const Tavik<unsigned char> stored = Tavik<unsigned char>::get_load(each.c_str(), keep);
            EXPECT_EQ(stored.width, 23u);
        }
    }

    // WebP keeps its EXIF data in a chunk of its own (webpmux puts it there).
    Tavik<unsigned char> picture(5, 3, 1, 3);
    for (uint32_t i = 0; i < picture.size(); ++i) picture.data[i] = static_cast<unsigned char>(i * 17);
    TavikSaveOptions lossless;
    lossless.webp_lossless = true;
    picture.save(file("plain.webp").c_str(), lossless);
    const std::vector<uint8_t> exif = exif_block(6);
    write_bytes(file("orient6.exif"), std::vector<uint8_t>(exif.begin() + 6, exif.end()));
    ASSERT_EQ(std::system(("webpmux -set exif '" + file("orient6.exif") + "' '" + file("plain.webp") + "' -o '" +
                           file("orient6.webp") + "' >/dev/null 2>&1").c_str()), 0);
    const Tavik<unsigned char> upright = Tavik<unsigned char>::get_load(file("orient6.webp").c_str());
    ASSERT_EQ(upright.width, 3u);
    // Orientation 6 shows the picture turned a quarter clockwise.
    EXPECT_EQ(as_rgba(upright, 255), imagemagick_rgba(file("plain.webp") + "' -rotate 90 '", 8));
}

// A TIFF of three pages: a list of three, the first alone, or along the
// depth when they share a shape.
TEST_F(MoreFormats, TiffPages) {
    TavikList<int> pages;
    pages.load(file("pages.tif").c_str());
    ASSERT_EQ(pages.size, 3u);
    EXPECT_EQ(pages.data[0].channels, 3u);
    EXPECT_EQ(pages.data[2].channels, 1u);
    EXPECT_EQ(elements(pages.data[1]), elements(Tavik<int>::get_load(file("rgb16.tif").c_str())));
    EXPECT_EQ(elements(Tavik<int>::get_load(file("pages.tif").c_str())), elements(pages.data[0]));

    TavikLoadOptions options;
    options.pages_as_depth = true;
    const std::string name = file("pages.tif");
    EXPECT_TAVIK_THROW(Tavik<int>::get_load(name.c_str(), options), TavikArgumentException,
                       "Tavik<int>::get_load() : File '" + name +
                           "' has pages of different shapes (page 1 is 23 x 17 of 3 channels, page 3 23 x 17 of 1), "
                           "which do not stack along the depth.");
}

// Every pixel type and channel count round trips exactly through TIFF (8,
// 16-bit and float), lossless WebP, GIF (at most 256 colours) and BMP.
template <typename T>
void round_trip_every_format(const std::filesystem::path& folder) {
    for (uint32_t channels = 1; channels <= 4; ++channels) {
        Tavik<T> image(7, 5, 1, channels);
        // Sixteen colours at most, alpha 0 or 255, so that GIF keeps them.
        for (uint32_t i = 0; i < image.size(); ++i) {
            const bool alpha_plane = channels % 2 == 0 && i >= image.size() / channels * (channels - 1);
            image.data[i] = static_cast<T>(alpha_plane ? (i % 3 ? 255 : 0) : (i * 37 % 4) * 80);
        }
        struct Case {
            const char* extension;
            TavikSaveOptions options;
        };
        TavikSaveOptions sixteen, floating, lossless;
        sixteen.sixteen_bit = true;
        sixteen.tiff_compression = TavikTiffCompression::lzw;
        floating.tiff_float = true;
        floating.tiff_compression = TavikTiffCompression::packbits;
        lossless.webp_lossless = true;
        const Case cases[] = {{".tif", {}},         {".tif", sixteen}, {".tif", floating},
                              {".webp", lossless}, {".gif", {}},     {".bmp", {}}};
        for (const Case& c : cases) {
            // 16-bit samples give their high byte in unsigned char images.
            if (std::is_same_v<T, unsigned char> && c.options.sixteen_bit) continue;
            const std::string name = (folder / ("trip" + std::to_string(channels) + c.extension)).string();
            SCOPED_TRACE(name);
            image.save(name.c_str(), c.options);
            const Tavik<T> loaded = Tavik<T>::get_load(name.c_str());
            const uint32_t opaque = 255;
            std::vector<uint32_t> want = as_rgba(image, opaque), got = as_rgba(loaded, opaque);
            if (std::string(c.extension) == ".gif") {
                // A clear pixel keeps its alpha alone.
                for (size_t i = 0; i < want.size(); i += 4) {
                    if (want[i + 3] == 0) want[i] = want[i + 1] = want[i + 2] = got[i] = got[i + 1] = got[i + 2] = 0;
                }
            }
            EXPECT_EQ(got, want);
            if (std::string(c.extension) == ".tif" || (std::string(c.extension) == ".bmp" && channels >= 3)) {
                EXPECT_EQ(loaded.channels, channels);
            }
        }
    }
}

class RoundTrips : public FilesTest {};

TEST_F(RoundTrips, EveryPixelTypeAndChannelCount) {
    round_trip_every_format<unsigned char>(folder);
    round_trip_every_format<int>(folder);
    round_trip_every_format<float>(folder);
    round_trip_every_format<double>(folder);
}

// Float TIFF keeps values that no integer file holds.
TEST_F(RoundTrips, FloatTiffKeepsAnyValue) {
    Tavik<double> image(3, 2, 1, 2);
    const double values[] = {-1.5, 0.25, 1e9, 3.0e-5, 65536.5, -0.0, 7, 8, 9, 10, 11, 12};
    for (uint32_t i = 0; i < image.size(); ++i) image.data[i] = values[i];
    TavikSaveOptions options;
    options.tiff_float = true;
    image.save(path("values.tiff").c_str(), options);
    const Tavik<double> loaded = Tavik<double>::get_load(path("values.tiff").c_str());
    for (uint32_t i = 0; i < image.size(); ++i) EXPECT_EQ(loaded.data[i], static_cast<float>(values[i]));
}

// Lossy WebP stays close; a lower quality makes a smaller file.
TEST_F(RoundTrips, LossyWebpWithinBound) {
    Tavik<unsigned char> image(64, 48, 1, 3);
    for (uint32_t i = 0; i < image.size(); ++i) image.data[i] = static_cast<unsigned char>((i % 64) * 3 + (i / 3072) * 20);
    TavikSaveOptions best, small;
    best.webp_quality = 100;
    small.webp_quality = 10;
    image.save(path("best.webp").c_str(), best);
    image.save(path("small.webp").c_str(), small);
    EXPECT_LT(read_bytes(path("small.webp")).size(), read_bytes(path("best.webp")).size());
    const Tavik<unsigned char> loaded = Tavik<unsigned char>::get_load(path("best.webp").c_str());
    EXPECT_LE(largest_difference(as_rgba(loaded, 255), as_rgba(image, 255)), 12u);
}

// A list saved as an animation loads back with its frames, delays and loop
// count, and ImageMagick reads the same frames.
TEST_F(RoundTrips, ListsAsAnimationsAndPages) {
    TavikList<unsigned char> frames;
    frames.assign(4, 9, 6, 1, 3);
    for (uint32_t f = 0; f < frames.size; ++f) {
        for (uint32_t i = 0; i < frames.data[f].size(); ++i) frames.data[f].data[i] = static_cast<unsigned char>((i * 7 + f * 50) % 200);
    }
    TavikAnimation animation;
    animation.delays_ms = {40, 80, 120, 2000};
    animation.loop_count = 5;
    TavikSaveOptions lossless;
    lossless.webp_lossless = true;
    for (const char* name : {"anim.gif", "anim.webp", "pages.tif"}) {
        SCOPED_TRACE(name);
        frames.save(path(name).c_str(), lossless, &animation);
        TavikList<unsigned char> loaded;
        TavikAnimation timing;
        loaded.load(path(name).c_str(), TavikLoadOptions{}, &timing);
        ASSERT_EQ(loaded.size, 4u);
        std::vector<uint32_t> all;
        for (uint32_t f = 0; f < 4; ++f) {
            EXPECT_EQ(elements(loaded.data[f]), elements(frames.data[f])) << "frame " << f;
            const std::vector<uint32_t> frame = as_rgba(frames.data[f], 255);
            all.insert(all.end(), frame.begin(), frame.end());
        }
        EXPECT_EQ(imagemagick_frames(path(name)), all);
        if (std::string(name) != "pages.tif") {
            EXPECT_EQ(timing.delays_ms, animation.delays_ms);
            EXPECT_EQ(timing.loop_count, 5u);
        }
    }
}

// A lossy animation keeps its frames' timing and stays near their pixels.
TEST_F(RoundTrips, LossyWebpAnimation) {
    TavikList<unsigned char> frames;
    frames.assign(3, 32, 24, 1, 3);
    for (uint32_t f = 0; f < 3; ++f) frames.data[f].fill(static_cast<unsigned char>(40 + 80 * f));
    TavikAnimation animation;
    animation.delays_ms = {30, 60, 90};
    animation.loop_count = 0;
    TavikSaveOptions options;
    options.webp_quality = 90;
    frames.save(path("lossy.webp").c_str(), options, &animation);
    TavikList<unsigned char> loaded;
    TavikAnimation timing;
    loaded.load(path("lossy.webp").c_str(), TavikLoadOptions{}, &timing);
    ASSERT_EQ(loaded.size, 3u);
    EXPECT_EQ(timing.delays_ms, animation.delays_ms);
    EXPECT_EQ(timing.loop_count, 0u);
    for (uint32_t f = 0; f < 3; ++f) {
        EXPECT_LE(largest_difference(as_rgba(loaded.data[f], 255), as_rgba(frames.data[f], 255)), 4u) << f;
    }
}

// A picture of more than 256 colours gets a palette that stays close, with
// or without dithering.
TEST_F(RoundTrips, GifOfManyColours) {
    Tavik<unsigned char> image(40, 30, 1, 3);
    for (uint32_t i = 0; i < image.size(); ++i) image.data[i] = static_cast<unsigned char>(i * 13 % 256);
    for (bool dither : {false, true}) {
        TavikSaveOptions options;
        options.gif_dither = dither;
        image.save(path("many.gif").c_str(), options);
        const Tavik<unsigned char> loaded = Tavik<unsigned char>::get_load(path("many.gif").c_str());
        ASSERT_EQ(loaded.channels, 3u);
        EXPECT_EQ(imagemagick_rgba(path("many.gif"), 8), as_rgba(loaded, 255));
        double error = 0;
        for (uint32_t i = 0; i < image.size(); ++i) error += std::abs(int(loaded.data[i]) - int(image.data[i]));
        EXPECT_LT(error / image.size(), 40.0);
    }
}

// Over random shapes in all four dimensions: the paths that hand rows on as
// they are decoded (TIFF strips, a lone opaque GIF frame) give what the
// general ones give (tiles through tiffcp, the GIF canvas of a list load),
// and an image of any depth comes back from a TIFF's pages along the depth.
TEST_F(RoundTrips, FastPathsMatchThePlainOnesOverRandomShapes) {
    uint32_t state = 12345;
    const auto next = [&](uint32_t below) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % below;
    };
    TavikLoadOptions stacked;
    stacked.pages_as_depth = true;
    for (int round = 0; round < 12; ++round) {
        const uint32_t width = 1 + next(70), height = 1 + next(40), depth = 1 + next(3), channels = 1 + next(4);
        SCOPED_TRACE(testing::Message() << width << " x " << height << " x " << depth << " x " << channels);
        Tavik<int> image(width, height, depth, channels);
        for (uint32_t i = 0; i < image.size(); ++i) image.data[i] = static_cast<int>(next(4) * 85);
        const std::string strips = path("strips.tif"), tiles = path("tiles.tif");
        image.save(strips.c_str());
        const std::string tile = "tiffcp -t -w 16 -l 16 '" + strips + "' '" + tiles + "'";
        ASSERT_EQ(std::system(tile.c_str()), 0);
        EXPECT_EQ(elements(Tavik<int>::get_load(strips.c_str(), stacked)), elements(image));
        EXPECT_EQ(elements(Tavik<int>::get_load(tiles.c_str(), stacked)), elements(image));

        // One opaque frame: the direct path, then the canvas of a list load.
        Tavik<int> colour(width, height, 1, 3);
        for (uint32_t i = 0; i < colour.size(); ++i) colour.data[i] = image.data[i % image.size()];
        colour.save(path("one.gif").c_str());
        TavikList<int> frames;
        frames.load(path("one.gif").c_str());
        ASSERT_EQ(frames.size, 1u);
        EXPECT_EQ(elements(Tavik<int>::get_load(path("one.gif").c_str())), elements(frames.data[0]));
        EXPECT_EQ(elements(frames.data[0]), elements(colour));
    }
}

class NewFormatErrors : public FilesTest {};

// A save that cannot write leaves nothing behind and says why.
TEST_F(NewFormatErrors, UnwritableTargets) {
    const Tavik<unsigned char> image(3, 2, 1, 3, 1);
    for (const char* extension : {".webp", ".gif", ".tif", ".bmp"}) {
        const std::string missing = path(std::string("no/such/folder") + extension);
        const std::string text = TAVIK_THROWN_MESSAGE(image.save(missing.c_str()), TavikArgumentException);
        EXPECT_EQ(text.rfind("Tavik<unsigned char>::save() : Cannot write file '" + missing + "' (", 0), 0u) << text;
        const std::string folder_target = path(std::string("folder") + extension);
        std::filesystem::create_directory(folder_target);
        EXPECT_THROW(image.save(folder_target.c_str()), TavikArgumentException);
        EXPECT_TRUE(std::filesystem::is_directory(folder_target));
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator{}), 4);
}

TEST_F(NewFormatErrors, SavingRefusesWhatTheFileCannotHold) {
    Tavik<unsigned char> two(4, 4, 1, 2, 9), three(4, 4, 1, 3, 9), deep(4, 4, 2, 3, 9);
    const std::string pnm = path("a.pnm"), png = path("a.png"), gif = path("a.gif");
    const std::string two_text = "(4,4,1,2," + pointer_text(two.data) + ")";
    EXPECT_TAVIK_THROW(two.save(pnm.c_str()), TavikArgumentException,
                       "Tavik<unsigned char>::save() : Cannot save image " + two_text + " as '" + pnm +
                           "': a PNM file holds 1 channel (PGM) or 3 (PPM) of depth 1.");
    const std::string deep_text = "(4,4,2,3," + pointer_text(deep.data) + ")";
    EXPECT_TAVIK_THROW(deep.save(gif.c_str()), TavikArgumentException,
                       "Tavik<unsigned char>::save() : Cannot save image " + deep_text + " as '" + gif +
                           "': an image file holds 1 to 4 channels of depth 1.");
    TavikList<unsigned char> list;
    list.insert(three, 0).insert(three, 1);
    EXPECT_TAVIK_THROW(list.save(png.c_str()), TavikArgumentException,
                       "TavikList<unsigned char>::save() : Cannot save 2 images as '" + png +
                           "': the file holds one picture (GIF, WebP and TIFF files hold several).");
    Tavik<unsigned char> other(5, 4, 1, 3, 1);
    list.insert(other, 2);
    const std::string other_text = "(5,4,1,3," + pointer_text(list.data[2].data) + ")";
    EXPECT_TAVIK_THROW(list.save(gif.c_str()), TavikArgumentException,
                       "TavikList<unsigned char>::save() : Cannot save image 2 " + other_text +
                           " of the list as a frame of '" + gif +
                           "': the frames of an animation have the size of the first (4 x 4).");
    TavikAnimation animation;
    animation.delays_ms = {10};
    list.assign(2);
    EXPECT_TAVIK_THROW(list.save(gif.c_str(), TavikSaveOptions{}, &animation), TavikArgumentException,
                       "TavikList<unsigned char>::save() : Specified animation has 1 frame delays for 2 images.");
    TavikSaveOptions options;
    options.webp_quality = 101;
    EXPECT_TAVIK_THROW(three.save(path("a.webp").c_str(), options), TavikArgumentException,
                       "Tavik<unsigned char>::save() : Specified WebP quality 101 is not 0 to 100.");
    EXPECT_FALSE(std::filesystem::exists(gif));
    EXPECT_FALSE(std::filesystem::exists(pnm));

    // .pnm is PGM or PPM by the channel count.
    Tavik<unsigned char> one(4, 4, 1, 1, 9);
    one.save(pnm.c_str());
    EXPECT_EQ(read_bytes(pnm)[1], '5');
    three.save(pnm.c_str());
    EXPECT_EQ(read_bytes(pnm)[1], '6');
}

// The pixel limit holds for each frame and for all of them together.
TEST_F(NewFormatErrors, PixelLimitOverTheFrames) {
    TavikList<unsigned char> frames;
    frames.assign(3, 10, 10, 1, 3);
    for (uint32_t f = 0; f < 3; ++f) frames.data[f].fill(static_cast<unsigned char>(f * 60));
    const std::string name = path("three.gif");
    frames.save(name.c_str());
    TavikLoadOptions options;
    options.max_pixels = 250;
    TavikList<unsigned char> loaded;
    loaded.insert(Tavik<unsigned char>(1, 1, 1, 1, 4), 0);
    EXPECT_TAVIK_THROW(loaded.load(name.c_str(), options), TavikArgumentException,
                       "TavikList<unsigned char>::load() : File '" + name +
                           "' holds more than 250 pixels in its first 3 pictures, the limit for all of them together.");
    ASSERT_EQ(loaded.size, 1u);
    EXPECT_EQ(loaded.data[0].data[0], 4);
    options.max_pixels = 99;
    EXPECT_TAVIK_THROW(Tavik<unsigned char>::get_load(name.c_str(), options), TavikArgumentException,
                       "Tavik<unsigned char>::get_load() : File '" + name +
                           "' announces 10x10 pixels, more than the limit of 99.");
    options.max_pixels = 300;
    loaded.load(name.c_str(), options);
    EXPECT_EQ(loaded.size, 3u);
}

// Sets the width and height of a little-endian TIFF's first page.
void patch_tiff_size(std::vector<uint8_t>& tiff, uint32_t width, uint32_t height) {
    const auto u16 = [&](size_t at) { return uint32_t{tiff[at]} | uint32_t{tiff[at + 1]} << 8; };
    const size_t directory = u16(4) | u16(6) << 16;
    for (uint32_t i = 0; i < u16(directory); ++i) {
        const size_t entry = directory + 2 + 12 * i;
        const uint32_t tag = u16(entry);
        if (tag != 256 && tag != 257) continue;
        const uint32_t value = tag == 256 ? width : height;
        tiff[entry + 2] = 4;  // LONG
        for (int b = 0; b < 4; ++b) tiff[entry + 8 + b] = static_cast<uint8_t>(value >> (8 * b));
    }
}

// A small file that announces a huge picture is refused by its header,
// before any pixel memory: the whole 2^32 range of each format's sizes.
TEST_F(MoreFormats, HugeAnnouncedPicturesAreRefusedByTheirHeader) {
    const std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, ';'};
    std::vector<uint8_t> tiff = read_bytes(file("grey8.tif"));
    patch_tiff_size(tiff, 100000, 100000);
    std::vector<uint8_t> bmp = read_bytes(file("rgb24.bmp"));
    for (int b = 0; b < 4; ++b) bmp[18 + b] = bmp[22 + b] = b == 3 ? 0x7F : 0xFF;  // 2^31 - 1 each way
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* announced;
    } cases[] = {
        {"huge.gif", gif, "65535x65535"},
        {"huge.tif", tiff, "100000x100000"},
        {"huge.bmp", bmp, "2147483647x2147483647"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = file(c.name);
        write_bytes(name, c.bytes);
        for (bool list : {false, true}) {
            const std::string text = list ? TAVIK_THROWN_MESSAGE(TavikList<unsigned char>().load(name.c_str()),
                                                                 TavikArgumentException)
                                          : TAVIK_THROWN_MESSAGE(Tavik<unsigned char>::get_load(name.c_str()),
                                                                 TavikArgumentException);
            EXPECT_NE(text.find(std::string("announces ") + c.announced + " pixels, more than the limit of 268435456"),
                      std::string::npos)
                << text;
        }
    }
    // Sizes whose byte counts overflow libtiff's own arithmetic: it refuses them.
    patch_tiff_size(tiff, 0xFFFFFFFFu, 0xFFFFFFFFu);
    write_bytes(file("huger.tif"), tiff);
    EXPECT_THROW(Tavik<unsigned char>::get_load(file("huger.tif").c_str()), TavikArgumentException);

    // WebP's sizes stop below the default limit: a lower one holds for
    // stills and animations alike.
    TavikLoadOptions options;
    options.max_pixels = 390;
    for (const char* name : {"lossy.webp", "animated.webp", "animated.gif", "pages.tif", "rle8.bmp"}) {
        SCOPED_TRACE(name);
        const std::string text =
            TAVIK_THROWN_MESSAGE(TavikList<int>().load(file(name).c_str(), options), TavikArgumentException);
        EXPECT_NE(text.find("announces 23x17 pixels, more than the limit of 390"), std::string::npos) << text;
    }
}

// A pipe that never ends is read only as far as a picture within the limit
// could reach, then refused.
TEST_F(NewFormatErrors, EndlessPipeIsReadNoFurtherThanTheLimit) {
    const std::string fifo = path("endless.webp");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::signal(SIGPIPE, SIG_IGN);  // the writer learns of the closed pipe by EPIPE
    std::thread writer([&] {
        const int out = ::open(fifo.c_str(), O_WRONLY);
        if (out < 0) return;
        std::vector<uint8_t> block(1 << 16, 0);
        std::memcpy(block.data(), "RIFF\xff\xff\xff\xffWEBPVP8 ", 16);
        // At most 64 MiB, far past the limit below, in case the reader went on.
        for (int i = 0; i < 1024 && ::write(out, block.data(), block.size()) > 0; ++i) std::memset(block.data(), 0, 16);
        ::close(out);
    });
    TavikLoadOptions options;
    options.max_pixels = 1000;
    const std::string text = TAVIK_THROWN_MESSAGE(Tavik<unsigned char>::get_load(fifo.c_str(), options),
                                                  TavikArgumentException);
    writer.join();
    EXPECT_EQ(text, "Tavik<unsigned char>::get_load() : File '" + fifo +
                        "' holds more than 16793216 bytes, more than any picture within the limit takes.");
}

// Cut and damaged files of each new format are refused, never read outside
// their bytes, and leave the image as it was.
TEST_F(NewFormatErrors, TruncatedAndDamagedFiles) {
    Tavik<unsigned char> picture(20, 12, 1, 4);
    for (uint32_t i = 0; i < picture.size(); ++i) picture.data[i] = static_cast<unsigned char>(i * 31);
    for (const char* name : {"whole.webp", "whole.gif", "whole.tif", "whole.bmp"}) {
        SCOPED_TRACE(name);
        picture.save(path(name).c_str());
        const std::vector<uint8_t> bytes = read_bytes(path(name));
        for (size_t keep : {bytes.size() / 2, bytes.size() - 3, size_t{14}}) {
            std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(keep));
            write_bytes(path("cut"), cut);
            Tavik<unsigned char> image(1, 1, 1, 1, 5);
            EXPECT_THROW(image.load(path("cut").c_str()), TavikArgumentException) << keep;
            EXPECT_EQ(image.data[0], 5);
        }
        for (size_t at = 16; at < bytes.size(); at += 7) {
            std::vector<uint8_t> damaged = bytes;
            damaged[at] ^= 0x5A;
            write_bytes(path("damaged"), damaged);
            try {
                Tavik<unsigned char>::get_load(path("damaged").c_str());
            } catch (const TavikArgumentException&) {
            }
        }
    }
}

}  // namespace
}  // namespace tavik_test
