// JPEG encoding through the TurboJPEG interface, from one interleaved copy
// of the picture (TurboJPEG takes no planes of RGB).
#include <turbojpeg.h>

#include <memory>
#include <new>

#include "tavik/files/codecs_p.h"

namespace tavik_library::files {

namespace {

// Compresses a whole picture in memory and writes it out only once that has succeeded, so a failed
// compression puts no bytes in the file. The source's rows go into one interleaved buffer, a
// single TurboJPEG call turns them into an encoded buffer, and the two deleters give TurboJPEG's
// handle and buffer back on every way out, throws included.
struct HandleCloser {
    void operator()(void* handle) const { tjDestroy(handle); }
};
struct BufferFreer {
    void operator()(unsigned char* buffer) const { tjFree(buffer); }
};

}  // namespace

void encode_jpeg(const PixelSource& source, const JpegSettings& settings, std::FILE* out) {
    const Layout& layout = source.layout;
    std::unique_ptr<uint8_t[]> pixels(new uint8_t[layout.row_bytes() * layout.height]);
    source.get_rows(0, layout.height, pixels.get());

    std::unique_ptr<void, HandleCloser> handle(tjInitCompress());
    if (!handle) throw std::bad_alloc();
    const bool grey = layout.channels == 1;
    unsigned char* encoded = nullptr;
    unsigned long encoded_size = 0;
    const int result = tjCompress2(handle.get(), pixels.get(), static_cast<int>(layout.width), 0,
                                   static_cast<int>(layout.height), grey ? TJPF_GRAY : TJPF_RGB, &encoded,
                                   &encoded_size, grey ? TJSAMP_GRAY : settings.full_chroma ? TJSAMP_444 : TJSAMP_420,
                                   settings.quality, 0);
    // Owned before the result is looked at, so that a buffer TurboJPEG has allocated is freed by
    // the throw below too.
    std::unique_ptr<unsigned char, BufferFreer> owned(encoded);
    if (result != 0) throw FileError(FileErrorKind::unwritable, "JPEG: %s", tjGetErrorStr2(handle.get()));
    write_all(out, encoded, encoded_size);
}

}  // namespace tavik_library::files
