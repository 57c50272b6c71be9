// Reading a picture: opening the file, telling the format by its first
// bytes, and the checks every decoder shares.
#ifndef _WIN32  // Windows opens files through the wide API (win32/decode_file_win32.cpp)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "tavik/files/codecs_p.h"

namespace tavik_library::files {

FileError::FileError(FileErrorKind kind, const char* format, ...) : kind(kind) {
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(detail, sizeof detail, format, arguments);
    va_end(arguments);
}

void check_size(const Layout& layout, uint64_t max_pixels, size_t element_size) {
    const uint64_t pixels = uint64_t{layout.width} * layout.height;
    if (pixels > max_pixels) {
        throw FileError(FileErrorKind::too_large, "announces %ux%u pixels, more than the limit of %llu",
                        layout.width, layout.height, static_cast<unsigned long long>(max_pixels));
    }
    // The image's element count and byte size are 32-bit quantities.
    if (pixels * layout.channels * element_size > std::numeric_limits<uint32_t>::max()) {
        throw FileError(FileErrorKind::too_large, "announces %ux%u pixels of %u channels, too many for one image",
                        layout.width, layout.height, layout.channels);
    }
}

void check_coded_size(const Layout& layout, uint64_t file_size, uint64_t least_bytes) {
    if (file_size != 0 && least_bytes > file_size) {
        throw FileError(FileErrorKind::truncated, "is truncated (%llu bytes cannot hold the %ux%u pixels announced)",
                        static_cast<unsigned long long>(file_size), layout.width, layout.height);
    }
}

size_t ByteSource::read_underlying(uint8_t* target, size_t count) {
    if (file_) {
        const size_t got = std::fread(target, 1, count, file_);
        if (got < count && std::ferror(file_)) failed_ = true;
        return got;
    }
    const size_t got = std::min(count, size_ - position_);
    if (got != 0) std::memcpy(target, data_ + position_, got);
    position_ += got;
    return got;
}

size_t ByteSource::read(void* target, size_t count) {
    auto* out = static_cast<uint8_t*>(target);
    size_t done = 0;
    while (ahead_position_ < ahead_count_ && done < count) out[done++] = ahead_[ahead_position_++];
    if (done == count) return done;
    return done + read_underlying(out + done, count - done);
}

size_t ByteSource::peek(uint8_t* target, size_t count) {
    count = std::min(count, sizeof ahead_);
    std::memmove(ahead_, ahead_ + ahead_position_, ahead_count_ - ahead_position_);
    ahead_count_ -= ahead_position_;
    ahead_position_ = 0;
    if (ahead_count_ < count) ahead_count_ += read_underlying(ahead_ + ahead_count_, count - ahead_count_);
    const size_t available = std::min(count, ahead_count_);
    std::memcpy(target, ahead_, available);
    return available;
}

Format detect_format(ByteSource& source) {
    uint8_t head[16] = {};
    const size_t got = source.peek(head, sizeof head);
    if (source.failed()) throw FileError(FileErrorKind::unreadable, "cannot be read (%s)", std::strerror(EIO));
    static const uint8_t png_signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (got >= 8 && std::memcmp(head, png_signature, 8) == 0) return Format::png;
    if (got >= 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WEBP", 4) == 0) return Format::webp;
    if (got >= 6 && (std::memcmp(head, "GIF87a", 6) == 0 || std::memcmp(head, "GIF89a", 6) == 0)) return Format::gif;
    // "BM", then one of the sizes of a BMP header where the header begins.
    static const uint8_t bmp_header_sizes[] = {12, 40, 52, 56, 64, 108, 124};
    if (got == 16 && head[0] == 'B' && head[1] == 'M' && head[15] == 0 &&
        std::memchr(bmp_header_sizes, head[14], sizeof bmp_header_sizes) != nullptr) {
        return Format::bmp;
    }
    // Classic TIFF (42) and BigTIFF (43), either byte order.
    if (got >= 4 && ((head[0] == 'I' && head[1] == 'I' && (head[2] == 42 || head[2] == 43) && head[3] == 0) ||
                     (head[0] == 'M' && head[1] == 'M' && head[2] == 0 && (head[3] == 42 || head[3] == 43)))) {
        return Format::tiff;
    }
    if (got >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) return Format::jpeg;
    if (got >= 2 && head[0] == 'P' && head[1] >= '1' && head[1] <= '7') {
        if (head[1] >= '5') return Format::pnm;
        throw FileError(FileErrorKind::unsupported, "is a PNM file of kind P%c, which is not read (binary P5, P6 and "
                                                    "P7 are)", head[1]);
    }
    if (got == 0) throw FileError(FileErrorKind::not_an_image, "is empty");
    throw FileError(FileErrorKind::not_an_image, "is not a PNG, JPEG, WebP, GIF, TIFF, BMP or binary PNM image");
}

namespace {

// The rest of a source in one block, for the WebP and TIFF decoders; more
// than `limit` bytes is refused.
std::vector<uint8_t> read_rest(ByteSource& source, uint64_t limit) {
    std::vector<uint8_t> bytes;
    size_t used = 0;
    // One byte more than expected, so that a file of the size it announced
    // is read whole by the first read, which then also sees its end.
    size_t block = source.expected_size() != 0 ? source.expected_size() + 1 : 64 * 1024;
    for (;; block = bytes.size() * 2) {
        bytes.resize(block);
        const size_t got = source.read(bytes.data() + used, bytes.size() - used);
        used += got;
        if (used < bytes.size()) break;
        if (used > limit) {
            throw FileError(FileErrorKind::too_large, "holds more than %llu bytes, more than any picture within the "
                            "limit takes", static_cast<unsigned long long>(limit));
        }
    }
    if (source.failed()) throw FileError(FileErrorKind::unreadable, "cannot be read (%s)", std::strerror(EIO));
    bytes.resize(used);
    return bytes;
}

// What a file of pictures within the sink's pixel limit can hold at most:
// 16 bytes a pixel (four float samples) and room for its headers. A source
// of unknown size (a pipe, a device) is read no further.
uint64_t file_limit(const PixelSink& sink) {
    return sink.max_pixels > (UINT64_MAX >> 5) ? UINT64_MAX : sink.max_pixels * 16 + (uint64_t{1} << 24);
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

void decode(ByteSource& source, PixelSink& sink) {
    switch (detect_format(source)) {
        case Format::png: decode_png(source, sink); break;
        case Format::pnm: decode_pnm(source, sink); break;
        // The JPEG reader turns the picture upright by its EXIF itself.
        case Format::jpeg: decode_jpeg(source, sink); break;
        case Format::gif: decode_gif(source, sink); break;
        case Format::bmp: decode_bmp(source, sink); break;
        case Format::webp: {
            const std::vector<uint8_t> bytes = read_rest(source, file_limit(sink));
            decode_webp(bytes.data(), bytes.size(), sink);
            break;
        }
        case Format::tiff: {
            const std::vector<uint8_t> bytes = read_rest(source, file_limit(sink));
            decode_tiff(bytes.data(), bytes.size(), sink);
            break;
        }
    }
}

#ifndef _WIN32
void decode_file(const char* filename, PixelSink& sink) {
    const int descriptor = ::open(filename, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) throw FileError(FileErrorKind::missing, "does not exist");
        throw FileError(FileErrorKind::unreadable, "cannot be opened (%s)", std::strerror(error));
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || S_ISDIR(status.st_mode)) {
        ::close(descriptor);
        throw FileError(FileErrorKind::unreadable, "is a folder, not a file");
    }
    std::unique_ptr<std::FILE, FileCloser> file(::fdopen(descriptor, "rb"));
    if (!file) {
        ::close(descriptor);
        throw std::bad_alloc();
    }
    ByteSource source(file.get(), S_ISREG(status.st_mode) ? static_cast<size_t>(status.st_size) : 0);
    decode(source, sink);
}
#endif

void write_all(std::FILE* out, const void* bytes, size_t count) {
    if (count != 0 && std::fwrite(bytes, 1, count, out) != count) {
        throw FileError(FileErrorKind::unwritable, "%s", std::strerror(errno ? errno : EIO));
    }
}

}  // namespace tavik_library::files
