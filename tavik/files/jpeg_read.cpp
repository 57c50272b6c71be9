// JPEG decoding through the TurboJPEG interface: grey files give one
// channel, colour files three (RGB); CMYK files are refused.
#include <turbojpeg.h>

#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <utility>

#include "tavik/files/codecs_p.h"

namespace tavik_library::files {

namespace {

struct HandleCloser {
    void operator()(void* handle) const { tjDestroy(handle); }
};

// libjpeg's warnings for data that ends early; the decoder fills the rest
// with grey and goes on, but the picture is incomplete.
bool reports_missing_data(const char* text) { return std::strstr(text, "remature end") != nullptr; }

[[noreturn]] void fail(void* handle) {
    const char* text = tjGetErrorStr2(handle);
    if (reports_missing_data(text)) throw FileError(FileErrorKind::truncated, "is truncated");
    throw FileError(FileErrorKind::corrupt, "is corrupt (JPEG: %s)", text);
}

// Room for a decoded picture. Pictures of one size loaded one after another
// (frames, a folder of photographs) reuse one buffer per thread rather than
// fresh pages from the system each time, whose first touch costs a fifth of
// the decoding of a large picture. The buffer kept is of the last size
// decoded, up to `kept_bytes`, and always exactly the size asked for, so
// that the sanitizers still see any write past the picture.
class PictureBuffer {
public:
    explicit PictureBuffer(size_t bytes) : bytes_(bytes) {
        Kept& kept = this_thread();
        if (kept.storage && kept.bytes == bytes) {
            storage_ = std::move(kept.storage);
        } else {
            kept.storage.reset();
            storage_.reset(new uint8_t[bytes]);  // not initialised: the decoder writes every byte
        }
    }
    ~PictureBuffer() {
        if (bytes_ > kept_bytes) return;
        Kept& kept = this_thread();
        kept.storage = std::move(storage_);
        kept.bytes = bytes_;
    }
    PictureBuffer(const PictureBuffer&) = delete;
    PictureBuffer& operator=(const PictureBuffer&) = delete;
    uint8_t* get() const { return storage_.get(); }

private:
    static constexpr size_t kept_bytes = size_t{32} << 20;
    struct Kept {
        std::unique_ptr<uint8_t[]> storage;
        size_t bytes = 0;
    };
    static Kept& this_thread() {
        thread_local Kept kept;
        return kept;
    }
    const size_t bytes_;
    std::unique_ptr<uint8_t[]> storage_;
};

}  // namespace

void decode_jpeg(const uint8_t* data, size_t size, PixelSink& sink) {
    std::unique_ptr<void, HandleCloser> handle(tjInitDecompress());
    if (!handle) throw std::bad_alloc();
    // TurboJPEG takes the size as an unsigned long, which has 32 bits on Windows.
    if (size > std::numeric_limits<unsigned long>::max()) {
        throw FileError(FileErrorKind::too_large, "holds more bytes than the JPEG decoder takes");
    }
    const unsigned long length = static_cast<unsigned long>(size);
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(handle.get(), data, length, &width, &height, &subsampling, &colorspace) != 0) {
        fail(handle.get());
    }
    // A damaged header can announce a width or height of 0 and still be
    // accepted; the decoder would then report success with no picture.
    if (width <= 0 || height <= 0) throw FileError(FileErrorKind::corrupt, "is corrupt (JPEG: no pixels)");
    if (colorspace == TJCS_CMYK || colorspace == TJCS_YCCK) {
        throw FileError(FileErrorKind::unsupported, "is a CMYK JPEG, which is not read (grey and colour JPEGs are)");
    }
    Layout layout;
    layout.width = static_cast<uint32_t>(width);
    layout.height = static_cast<uint32_t>(height);
    layout.channels = colorspace == TJCS_GRAY ? 1 : 3;
    sink.begin(layout);

    const PictureBuffer pixels(layout.row_bytes() * layout.height);
    // A progressive file may hold any number of scans; past 500 it is refused
    // rather than decoded for minutes.
    if (tjDecompress2(handle.get(), data, length, pixels.get(), width, 0, height,
                      layout.channels == 1 ? TJPF_GRAY : TJPF_RGB, TJFLAG_LIMITSCANS) != 0) {
        if (tjGetErrorCode(handle.get()) != TJERR_WARNING || reports_missing_data(tjGetErrorStr2(handle.get()))) {
            fail(handle.get());
        }
    }
    sink.put_rows(0, layout.height, pixels.get());
}

}  // namespace tavik_library::files
