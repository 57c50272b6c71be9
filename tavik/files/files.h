// Image files: the options of Tavik<T>::load() and Tavik<T>::save().
//
// Formats: PNG (through libpng), JPEG (through libjpeg-turbo) and binary PNM:
// PGM (P5, 1 channel), PPM (P6, 3 channels) and PAM (P7, 1 to 4 channels);
// where the build found their libraries, WebP (libwebp), GIF (giflib, the
// palette by libimagequant) and TIFF (libtiff); and BMP (1, 4 and 8-bit
// palettes, RLE4 and RLE8, 16, 24 and 32-bit, alpha through BITFIELDS, rows
// either way up), which loads as RGB or RGBA. WebP loads as RGB or RGBA;
// GIF frames as RGB, or RGBA where any pixel is transparent; TIFF grey and
// RGB pages, with or without alpha, of 8 or 16-bit integer or 32-bit float
// samples as they are (float samples keep their value in float and double
// images and are clamped into int and unsigned char ones), other TIFF kinds
// (palette, bilevel, CMYK ...) as 8-bit RGBA. Animations and TIFF pages:
// the first alone, or all of them through TavikList<T>::load(). A JPEG,
// WebP or TIFF picture whose EXIF or TIFF orientation says it is turned or
// mirrored loads upright (TavikLoadOptions::keep_orientation keeps it as
// stored; a build without libexif reads no EXIF orientation).
//
// Loading recognises the format by the file's first bytes, never by its
// name. A file becomes a width x height x 1 x channels image: grey 1, grey
// and alpha 2, RGB 3, RGBA 4 channels. Palette and 1, 2 and 4-bit PNGs are
// expanded to 8 bits, a PNG's transparent colour (tRNS) to an alpha channel.
// 8-bit samples load as 0..255 into every pixel type; 16-bit samples load as
// 0..65535 into int, float and double images and as their high byte into
// unsigned char images. PNM samples of another maximum are scaled to 8 bits
// (maximum below 256) or 16 bits. CMYK JPEGs are refused.
//
// Saving picks the format from the extension, in any case: .png, .jpg or
// .jpeg, .pgm, .ppm, .pnm (PGM for 1 channel, PPM for 3), .pam, .webp, .gif,
// .tif, .tiff or .bmp; any other name is an error. An image of depth 1 and 1 to 4
// channels can be saved (PGM: 1, PPM: 3, JPEG: 1 or 3); a TIFF takes the
// slices of a deeper image as its pages. WebP and GIF are 8-bit; grey is
// written as colour there. BMP is 8-bit grey (with a grey palette), 24-bit
// RGB, or 32-bit with alpha. Values
// are clamped to 0..255 (or 0..65535 for 16-bit files) and truncated toward
// zero; NaN is stored as 0. The file is written in the same folder, without
// a name where the file system allows it (else under a temporary one), and
// renamed over the target only once complete, so a failed or killed save
// never damages a file that was already there. A target that is not a
// regular file (a device, FIFO, socket or folder), a link to nothing and a
// loop of links are refused.
//
// A file that cannot be used throws TavikFileException, a
// TavikArgumentException that reports nothing (no dialog, no standard-error
// line, whatever the report mode), with a message that names the file and
// the reason: missing, unreadable, not an image, truncated, corrupt, too
// large, not writable. Programming errors (a null name, an unknown
// extension, an image the format cannot hold, a bad option) throw
// TavikArgumentException, and an empty image TavikInstanceException, both
// reported as usual. A failed load leaves the target image unchanged.
#pragma once

/// \file
/// Image files: the options of Tavik<T>::load() and Tavik<T>::save().

#include <cstdint>
#include <vector>

namespace tavik_library {

/// Options of Tavik<T>::load().
struct TavikLoadOptions {
    /// A file whose header announces more pixels (width x height) than this
    /// is refused before any pixel memory is allocated, as is one too short
    /// for the pixels its header announces. The frames or pages that
    /// TavikList<T>::load() reads are held to it each and all together.
    uint64_t max_pixels = uint64_t{1} << 28;
    /// TIFF: every page of the file, one after the other along the depth
    /// axis (the pages must be of one size and channel count); by default
    /// the first page alone is loaded. TavikList<T>::load() gives the pages
    /// as a list.
    bool pages_as_depth = false;
    /// JPEG, WebP and TIFF: keep the picture as stored; by default one
    /// whose EXIF (TIFF: its own) orientation says it is turned or mirrored
    /// loads upright, as a viewer shows it.
    bool keep_orientation = false;
};

/// TIFF compression on save.
enum class TavikTiffCompression { none, lzw, deflate, packbits };

/// Options of Tavik<T>::save().
struct TavikSaveOptions {
    /// PNG: zlib compression level, 0 (none) to 9 (smallest); 6 is libpng's default.
    int png_compression_level = 6;
    /// PNG: level 1, run-length matching and the SUB filter alone, about ten times faster to write
    /// than the default settings, for frames and screenshots.
    bool png_fast = false;
    /// PNG, PGM, PPM, PAM: 16-bit samples, values clamped to 0..65535.
    bool sixteen_bit = false;
    /// JPEG: quality, 1 (smallest) to 100 (best).
    int jpeg_quality = 90;
    /// JPEG: keep the colour at full resolution (4:4:4) instead of halving it
    /// both ways (4:2:0).
    bool jpeg_full_chroma = false;
    /// WebP: quality of the lossy encoding, 0 (smallest) to 100 (best).
    int webp_quality = 75;
    /// WebP: lossless instead of lossy; the pixels load back exactly.
    bool webp_lossless = false;
    /// GIF: Floyd-Steinberg dithering where the colours are reduced to a
    /// palette of at most 256.
    bool gif_dither = false;
    /// TIFF: how the samples are compressed.
    TavikTiffCompression tiff_compression = TavikTiffCompression::deflate;
    /// TIFF: 32-bit floating-point samples, which keep every value as it is
    /// (as a float); takes precedence over sixteen_bit.
    bool tiff_float = false;
};

/// The timing of an animation: what TavikList<T>::load() reads from an
/// animated GIF or WebP file and what TavikList<T>::save() writes.
struct TavikAnimation {
    /// How long each frame shows, in milliseconds, one entry a frame. On
    /// save, empty means 100 ms each; GIF keeps them to 10 ms.
    std::vector<uint32_t> delays_ms;
    /// How many times the animation plays; 0 is forever.
    uint32_t loop_count = 0;
};

}  // namespace tavik_library
