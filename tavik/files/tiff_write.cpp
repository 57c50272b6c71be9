// TIFF encoding through libtiff: one page a picture,
// interleaved samples in strips of about 64 KiB, with the chosen compression
// (and the horizontal predictor that helps LZW and Deflate).
#include <tiffio.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "tavik/files/codecs_p.h"

namespace tavik_library::files {

namespace {

// libtiff reads back what it wrote when it links the pages, and the target
// stream is write-only: the file is made in memory, then written out.
struct Output {
    // The whole file as built so far; its size is the end of file that seek_file and size_of_file
    // report.
    std::vector<uint8_t> bytes;
    // Where the next read or write starts. A seek may leave it past the end of bytes: a read there
    // yields 0 bytes, a write fills the gap.
    size_t position = 0;
    // Stays empty until on_error writes to it; a later message replaces the earlier one, cut to
    // 199 characters.
    char last_error[200] = "";
};

tmsize_t read_file(thandle_t handle, void* target, tmsize_t count) {
    auto* output = static_cast<Output*>(handle);
    // The inner min stops the unsigned subtraction from wrapping when the position is past the
    // end: with 100 bytes and position 120 it gives 100 - 100 = 0.
    const size_t got = std::min(static_cast<size_t>(count), output->bytes.size() - std::min(output->position, output->bytes.size()));
    if (got != 0) std::memcpy(target, output->bytes.data() + output->position, got);
    output->position += got;
    return static_cast<tmsize_t>(got);
}

tmsize_t write_file(thandle_t handle, void* bytes, tmsize_t count) {
    auto* output = static_cast<Output*>(handle);
    const size_t size = static_cast<size_t>(count);
    // Only a write that passes the end grows the file, so libtiff can go back and patch an offset
    // in place. The resize zeroes any gap: with 10 bytes, position 16 and 4 to write, the size
    // becomes 20 and bytes 10 to 15 are 0.
    if (output->position + size > output->bytes.size()) output->bytes.resize(output->position + size);
    std::memcpy(output->bytes.data() + output->position, bytes, size);
    output->position += size;
    return count;
}

toff_t seek_file(thandle_t handle, toff_t offset, int whence) {
    auto* output = static_cast<Output*>(handle);
    const uint64_t base = whence == SEEK_CUR ? output->position : whence == SEEK_END ? output->bytes.size() : 0;
    // The offset is unsigned, so a backward seek relies on wrapping: base 100 with an offset of
    // -20 arrives as 2^64 - 20 and sums to 80.
    const uint64_t position = base + offset;
    // Refused beyond 1 TiB, before the position changes; a seek to before the start wraps to a
    // huge value and ends here too.
    if (position > (uint64_t{1} << 40)) return static_cast<toff_t>(-1);
    output->position = static_cast<size_t>(position);
    return position;
}

int close_nothing(thandle_t) { return 0; }

toff_t size_of_file(thandle_t handle) { return static_cast<Output*>(handle)->bytes.size(); }

int map_nothing(thandle_t, void**, toff_t*) { return 0; }
void unmap_nothing(thandle_t, void*, toff_t) {}

int on_error(TIFF*, void* user, const char*, const char* format, va_list arguments) {
    auto* output = static_cast<Output*>(user);
    std::vsnprintf(output->last_error, sizeof output->last_error, format, arguments);
    // Nonzero marks the message as handled, so libtiff does not pass it on to its global handler.
    return 1;
}

int on_warning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffCloser {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

[[noreturn]] void fail(const Output& output) {
    throw FileError(FileErrorKind::unwritable, "TIFF: %s", output.last_error);
}

uint16_t compression_tag(TiffCompression compression) {
    switch (compression) {
        case TiffCompression::none: return COMPRESSION_NONE;
        case TiffCompression::lzw: return COMPRESSION_LZW;
        case TiffCompression::packbits: return COMPRESSION_PACKBITS;
        default: return COMPRESSION_ADOBE_DEFLATE;
    }
}

void write_page(TIFF* tiff, const PixelSource& source, const TiffSettings& settings, uint32_t page, uint32_t pages,
                const Output& output) {
    const Layout& layout = source.layout;
    const uint16_t compression = compression_tag(settings.compression);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, layout.width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, layout.height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(layout.bits));
    TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, layout.bits == 32 ? SAMPLEFORMAT_IEEEFP : SAMPLEFORMAT_UINT);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(layout.channels));
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, layout.channels >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    // An even count (2 or 4) is grey or RGB plus alpha, and the extra sample has to be declared
    // because the photometric tag accounts for only 1 or 3.
    if (layout.channels % 2 == 0) {
        const uint16_t alpha = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &alpha);
    }
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, compression);
    // The predictor tag belongs to these codecs, so libtiff knows it only once the compression has
    // been set.
    if (compression == COMPRESSION_LZW || compression == COMPRESSION_ADOBE_DEFLATE) {
        TIFFSetField(tiff, TIFFTAG_PREDICTOR, layout.bits == 32 ? PREDICTOR_FLOATINGPOINT : PREDICTOR_HORIZONTAL);
    }
    if (pages > 1) {
        TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        TIFFSetField(tiff, TIFFTAG_PAGENUMBER, static_cast<uint16_t>(page), static_cast<uint16_t>(pages));
    }
    // As many whole rows as fit in 64 KiB, but at least one and at most the picture: 1000 RGB
    // pixels of 8 bits take 3000 bytes a row, giving 21 rows.
    const uint32_t rows = static_cast<uint32_t>(
        std::clamp<size_t>((64 * 1024) / std::max<size_t>(1, layout.row_bytes()), 1, layout.height));
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, rows);
    std::vector<uint8_t> strip(layout.row_bytes() * rows);
    for (uint32_t y = 0, index = 0; y < layout.height; y += rows, ++index) {
        // The last strip may be shorter: 100 rows in strips of 21 end with one of 16.
        const uint32_t count = std::min(rows, layout.height - y);
        source.get_rows(y, count, strip.data());
        if (TIFFWriteEncodedStrip(tiff, index, strip.data(), static_cast<tmsize_t>(layout.row_bytes() * count)) < 0) {
            fail(output);
        }
    }
    // Ends this page and leaves the handle with a fresh directory, so the next call sets its tags
    // from scratch.
    if (!TIFFWriteDirectory(tiff)) fail(output);
}

}  // namespace

void encode_tiff(const FrameSource& frames, const TiffSettings& settings, std::FILE* out) {
    // Declared before the options and the handle so that it outlives both: closing the handle,
    // even while an exception unwinds, may still write to it or report an error.
    Output output;
    std::unique_ptr<TIFFOpenOptions, decltype(&TIFFOpenOptionsFree)> options(TIFFOpenOptionsAlloc(),
                                                                             TIFFOpenOptionsFree);
    if (!options) throw std::bad_alloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), on_error, &output);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), on_warning, nullptr);
    // Past 4 GiB of samples a classic TIFF cannot point: BigTIFF then.
    uint64_t bytes = 0;
    for (uint32_t i = 0; i < frames.count; ++i) {
        bytes += uint64_t{frames.frame(i).layout.row_bytes()} * frames.frame(i).layout.height;
    }
    // The sum is of uncompressed samples, and switching at 3 GiB leaves room below the 4 GiB limit
    // for directories and for data that compression enlarges.
    const char* mode = bytes > (uint64_t{3} << 30) ? "w8m" : "wm";
    std::unique_ptr<TIFF, TiffCloser> tiff(TIFFClientOpenExt("output", mode, &output, read_file, write_file,
                                                             seek_file, close_nothing, size_of_file, map_nothing,
                                                             unmap_nothing, options.get()));
    if (!tiff) fail(output);
    for (uint32_t i = 0; i < frames.count; ++i) write_page(tiff.get(), frames.frame(i), settings, i, frames.count, output);
    // Closing may still flush data through write_file, so it has to come before the bytes are
    // written out; release keeps the smart pointer from closing a second time.
    TIFF* closing = tiff.release();
    TIFFClose(closing);
    // The first use of out: an exception thrown earlier leaves it untouched.
    write_all(out, output.bytes.data(), output.bytes.size());
}

}  // namespace tavik_library::files
