// TIFF decoding through libtiff, from the file's bytes in memory. Grey and
// RGB pictures, with or without an alpha channel, of 8 and 16-bit integer
// and 32-bit floating-point samples, in strips or tiles, interleaved or in
// planes, are read as they are; every other kind libtiff can show (palette,
// 1 to 4-bit, CMYK, YCbCr, 12-bit and so on) through its RGBA reader, as
// 8-bit RGBA.
#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "tavik/files/codecs_p.h"

namespace tavik_library::files {

namespace {

// The file in memory, read through libtiff's client interface.
struct Memory {
    const uint8_t* data;
    size_t size;
    size_t position;
    bool short_read = false;  // libtiff asked for bytes past the end
};

tmsize_t read_memory(thandle_t handle, void* target, tmsize_t count) {
    auto* memory = static_cast<Memory*>(handle);
    const size_t got = std::min(static_cast<size_t>(count), memory->size - std::min(memory->position, memory->size));
    if (got != 0) std::memcpy(target, memory->data + memory->position, got);
    if (got < static_cast<size_t>(count)) memory->short_read = true;
    memory->position += got;
    return static_cast<tmsize_t>(got);
}

tmsize_t write_nothing(thandle_t, void*, tmsize_t) { return 0; }

toff_t seek_memory(thandle_t handle, toff_t offset, int whence) {
    auto* memory = static_cast<Memory*>(handle);
    const uint64_t base = whence == SEEK_CUR ? memory->position : whence == SEEK_END ? memory->size : 0;
    memory->position = static_cast<size_t>(std::min<uint64_t>(base + offset, SIZE_MAX));
    return memory->position;
}

int close_nothing(thandle_t) { return 0; }
toff_t size_of_memory(thandle_t handle) { return static_cast<Memory*>(handle)->size; }
int map_nothing(thandle_t, void**, toff_t*) { return 0; }
void unmap_nothing(thandle_t, void*, toff_t) {}

// libtiff's messages are per thread (TIFFOpenOptions): the last error is
// kept for the exception.
struct Messages {
    char last_error[200] = "";
};

int on_error(TIFF*, void* user, const char*, const char* format, va_list arguments) {
    auto* messages = static_cast<Messages*>(user);
    std::vsnprintf(messages->last_error, sizeof messages->last_error, format, arguments);
    return 1;
}

int on_warning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffCloser {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

[[noreturn]] void fail(const Messages& messages, const Memory& memory) {
    // A read past the end is a truncated file; anything else is damage.
    if (memory.short_read) throw FileError(FileErrorKind::truncated, "is truncated");
    throw FileError(FileErrorKind::corrupt, "is corrupt (TIFF: %s)", messages.last_error);
}

template <typename V>
V field(TIFF* tiff, ttag_t tag, V fallback) {
    V value = fallback;
    TIFFGetFieldDefaulted(tiff, tag, &value);
    return value;
}

// The shape of the current page as read directly, or channels 0 where it
// needs the RGBA reader.
struct Page {
    Layout layout;
    bool planes = false;   // one plane a sample instead of interleaved
    bool inverted = false; // 0 is white
    uint32_t samples = 0;  // in the file, of which the first layout.channels are kept
};

Page describe(TIFF* tiff) {
    Page page;
    page.layout.width = field<uint32_t>(tiff, TIFFTAG_IMAGEWIDTH, 0);
    page.layout.height = field<uint32_t>(tiff, TIFFTAG_IMAGELENGTH, 0);
    const uint16_t bits = field<uint16_t>(tiff, TIFFTAG_BITSPERSAMPLE, 1);
    const uint16_t format = field<uint16_t>(tiff, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT);
    const uint16_t photometric = field<uint16_t>(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    page.samples = field<uint16_t>(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    page.planes = field<uint16_t>(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) == PLANARCONFIG_SEPARATE;
    uint16_t extra_count = 0;
    uint16_t* extra = nullptr;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extra_count, &extra);

    const bool integer = format == SAMPLEFORMAT_UINT && (bits == 8 || bits == 16);
    const bool floating = format == SAMPLEFORMAT_IEEEFP && bits == 32;
    const bool grey = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
    const uint32_t colours = grey ? 1 : photometric == PHOTOMETRIC_RGB ? 3 : 0;
    if ((!integer && !floating) || colours == 0 || page.samples < colours) return page;
    // An extra sample after the colours is alpha (associated or not; it is
    // kept as stored); further extra samples are dropped.
    page.layout.channels = colours + (page.samples > colours && extra_count > 0 ? 1 : 0);
    page.layout.bits = bits;
    page.inverted = photometric == PHOTOMETRIC_MINISWHITE && integer;
    return page;
}

// Copies block samples (of `block_width` pixels a row, `stride` samples a
// pixel) into the picture at (x, y), sample `first` on.
void place(const uint8_t* block, uint32_t block_width, uint32_t block_rows, uint32_t stride, uint32_t x, uint32_t y,
           uint32_t first, uint32_t count, const Page& page, uint8_t* picture) {
    const Layout& layout = page.layout;
    const size_t bytes = layout.bits / 8;
    const uint32_t columns = std::min(block_width, layout.width - x);
    const uint32_t rows = std::min(block_rows, layout.height - y);
    for (uint32_t row = 0; row < rows; ++row) {
        const uint8_t* from = block + size_t{row} * block_width * stride * bytes;
        uint8_t* to = picture + ((size_t{y} + row) * layout.width + x) * layout.channels * bytes;
        for (uint32_t column = 0; column < columns; ++column) {
            std::memcpy(to + (size_t{column} * layout.channels + first) * bytes, from + size_t{column} * stride * bytes,
                        count * bytes);
        }
    }
}

// Reads the page's samples into `picture`, interleaved, top row first.
bool read_direct(TIFF* tiff, const Page& page, uint8_t* picture) {
    const Layout& layout = page.layout;
    const uint32_t stride = page.planes ? 1 : page.samples;  // samples a pixel in a block
    const uint32_t planes = page.planes ? layout.channels : 1;
    const uint32_t kept = page.planes ? 1 : layout.channels;
    const bool tiled = TIFFIsTiled(tiff);
    uint32_t block_width = layout.width, block_rows = 0;
    if (tiled) {
        block_width = field<uint32_t>(tiff, TIFFTAG_TILEWIDTH, 0);
        block_rows = field<uint32_t>(tiff, TIFFTAG_TILELENGTH, 0);
    } else {
        block_rows = std::min(field<uint32_t>(tiff, TIFFTAG_ROWSPERSTRIP, layout.height), layout.height);
    }
    if (block_width == 0 || block_rows == 0) return false;
    const tmsize_t block_size = tiled ? TIFFTileSize(tiff) : TIFFStripSize(tiff);
    const uint64_t needed = uint64_t{block_width} * block_rows * stride * (layout.bits / 8);
    if (block_size <= 0 || static_cast<uint64_t>(block_size) < needed) return false;
    // A block beyond the picture's own size is refused: the memory stays
    // within a small multiple of the picture's.
    if (needed > uint64_t{layout.row_bytes()} * layout.height + (uint64_t{1} << 24)) return false;
    std::vector<uint8_t> block(static_cast<size_t>(block_size));
    for (uint32_t plane = 0; plane < planes; ++plane) {
        for (uint32_t y = 0; y < layout.height; y += block_rows) {
            for (uint32_t x = 0; x < layout.width; x += block_width) {
                const tmsize_t got =
                    tiled ? TIFFReadTile(tiff, block.data(), x, y, 0, static_cast<uint16_t>(plane))
                          : TIFFReadEncodedStrip(tiff, TIFFComputeStrip(tiff, y, static_cast<uint16_t>(plane)),
                                                 block.data(), block_size);
                if (got < 0) return false;
                place(block.data(), block_width, block_rows, stride, x, y, plane, kept, page, picture);
            }
        }
    }
    if (page.inverted) {
        const size_t samples = layout.row_samples() * layout.height;
        if (layout.bits == 8) {
            for (size_t i = 0; i < samples; ++i) picture[i] = static_cast<uint8_t>(255 - picture[i]);
        } else {
            auto* wide = reinterpret_cast<uint16_t*>(picture);
            for (size_t i = 0; i < samples; ++i) wide[i] = static_cast<uint16_t>(65535 - wide[i]);
        }
    }
    return true;
}

void decode_page(TIFF* tiff, const Messages& messages, const Memory& memory, PixelSink& sink);

// The common case of interleaved strips holding just the kept samples:
// each strip goes to the sink as it is decoded, with no copy of the picture.
bool streams(TIFF* tiff, const Page& page) {
    return !TIFFIsTiled(tiff) && !page.planes && !page.inverted && page.samples == page.layout.channels;
}

bool read_strips(TIFF* tiff, const Layout& layout, PixelSink& sink) {
    const uint32_t rows = std::min(field<uint32_t>(tiff, TIFFTAG_ROWSPERSTRIP, layout.height), layout.height);
    const tmsize_t block_size = TIFFStripSize(tiff);
    if (rows == 0 || block_size <= 0 || static_cast<uint64_t>(block_size) < uint64_t{rows} * layout.row_bytes()) {
        return false;
    }
    std::vector<uint8_t> block(static_cast<size_t>(block_size));
    for (uint32_t y = 0; y < layout.height; y += rows) {
        const uint32_t count = std::min(rows, layout.height - y);
        const tmsize_t got = TIFFReadEncodedStrip(tiff, TIFFComputeStrip(tiff, y, 0), block.data(), block_size);
        if (got < 0 || static_cast<uint64_t>(got) < uint64_t{count} * layout.row_bytes()) return false;
        sink.put_rows(y, count, block.data());
    }
    return true;
}

// A page turned upright by its orientation tag unless the sink keeps it.
void decode_page_upright(TIFF* tiff, const Messages& messages, const Memory& memory, PixelSink& sink) {
    const uint16_t orientation = field<uint16_t>(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    if (sink.keep_orientation || orientation <= ORIENTATION_TOPLEFT || orientation > ORIENTATION_LEFTBOT) {
        decode_page(tiff, messages, memory, sink);
        return;
    }
    OrientingSink upright(sink, orientation);
    decode_page(tiff, messages, memory, upright);
    upright.finish();
}

void decode_page(TIFF* tiff, const Messages& messages, const Memory& memory, PixelSink& sink) {
    Page page = describe(tiff);
    const bool direct = page.layout.channels != 0;
    if (!direct) {
        char reason[200] = "";
        if (!TIFFRGBAImageOK(tiff, reason)) {
            throw FileError(FileErrorKind::unsupported, "is a TIFF file of a kind that is not read (%s)", reason);
        }
        page.layout.channels = 4;
        page.layout.bits = 8;
    }
    sink.begin(page.layout);  // the size check comes before any allocation
    const Layout& layout = page.layout;
    if (direct && streams(tiff, page)) {
        if (!read_strips(tiff, layout, sink)) fail(messages, memory);
        return;
    }
    if (direct) {
        std::vector<uint8_t> picture(layout.row_bytes() * layout.height);
        if (!read_direct(tiff, page, picture.data())) fail(messages, memory);
        sink.put_rows(0, layout.height, picture.data());
        return;
    }
    std::vector<uint32_t> picture(size_t{layout.width} * layout.height);
    // As stored: the orientation is applied above, for every kind alike.
    const int stored = field<uint16_t>(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    if (!TIFFReadRGBAImageOriented(tiff, layout.width, layout.height, picture.data(), stored, 0)) {
        fail(messages, memory);
    }
    // Each pixel packs R, G, B, A from the low byte up.
    std::vector<uint8_t> samples(picture.size() * 4);
    for (size_t i = 0; i < picture.size(); ++i) {
        samples[i * 4] = static_cast<uint8_t>(TIFFGetR(picture[i]));
        samples[i * 4 + 1] = static_cast<uint8_t>(TIFFGetG(picture[i]));
        samples[i * 4 + 2] = static_cast<uint8_t>(TIFFGetB(picture[i]));
        samples[i * 4 + 3] = static_cast<uint8_t>(TIFFGetA(picture[i]));
    }
    sink.put_rows(0, layout.height, samples.data());
}

}  // namespace

void decode_tiff(const uint8_t* data, size_t size, PixelSink& sink) {
    Memory memory{data, size, 0, false};
    Messages messages;
    std::unique_ptr<TIFFOpenOptions, decltype(&TIFFOpenOptionsFree)> options(TIFFOpenOptionsAlloc(),
                                                                             TIFFOpenOptionsFree);
    if (!options) throw std::bad_alloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), on_error, &messages);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), on_warning, nullptr);
    // 'm': never map the file; the bytes are ours already.
    std::unique_ptr<TIFF, TiffCloser> tiff(TIFFClientOpenExt("memory", "rm", &memory, read_memory, write_nothing,
                                                             seek_memory, close_nothing, size_of_memory, map_nothing,
                                                             unmap_nothing, options.get()));
    if (!tiff) fail(messages, memory);
    for (uint32_t page = 0;; ++page) {
        sink.frame(0);
        decode_page_upright(tiff.get(), messages, memory, sink);
        if (!sink.all_frames) break;
        // A loop of directories is libtiff's to notice; a bound keeps the
        // count of pages sane too.
        if (page + 1 >= 65536 || !TIFFReadDirectory(tiff.get())) break;
    }
}

}  // namespace tavik_library::files
