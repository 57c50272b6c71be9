// What stands in for a codec whose library this build was configured
// without: its files are recognised and refused with a message that says why.
#include "tavik/files/codecs_p.h"

namespace tavik_library::files {

namespace {

[[noreturn, maybe_unused]] void refuse(const char* format, const char* package) {
    throw FileError(FileErrorKind::unsupported, "is a %s file, which this build of the library does not read or write "
                                                "(it was built without %s)", format, package);
}

}  // namespace

#ifdef TAVIK_HAS_WEBP
bool has_webp() { return true; }
#else
bool has_webp() { return false; }
void decode_webp(const uint8_t*, size_t, PixelSink&) { refuse("WebP", "libwebp"); }
void encode_webp(const FrameSource&, const WebpSettings&, std::FILE*) { refuse("WebP", "libwebp"); }
#endif

#ifdef TAVIK_HAS_GIF
bool has_gif() { return true; }
#else
bool has_gif() { return false; }
void decode_gif(ByteSource&, PixelSink&) { refuse("GIF", "giflib"); }
void encode_gif(const FrameSource&, const GifSettings&, std::FILE*) { refuse("GIF", "giflib"); }
#endif

#ifdef TAVIK_HAS_TIFF
bool has_tiff() { return true; }
#else
bool has_tiff() { return false; }
void decode_tiff(const uint8_t*, size_t, PixelSink&) { refuse("TIFF", "libtiff"); }
void encode_tiff(const FrameSource&, const TiffSettings&, std::FILE*) { refuse("TIFF", "libtiff"); }
#endif

#ifndef TAVIK_HAS_EXIF
// Without libexif every picture loads as stored.
int exif_orientation(const uint8_t*, size_t) { return 1; }
#endif

}  // namespace tavik_library::files
