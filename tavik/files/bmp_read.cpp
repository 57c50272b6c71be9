// BMP decoding, by hand: no library Debian ships reads every common kind of
// BMP and nothing else. Headers of 12 (OS/2 1.x), 40, 52, 56, 108 and 124
// bytes; 1, 4 and 8-bit palette pictures, plain or run-length coded (RLE8,
// RLE4); 16, 24 and 32-bit pictures, with the default channel layout or the
// masks of BITFIELDS (and ALPHABITFIELDS), where an alpha mask gives an alpha
// channel; rows bottom-up or top-down.
//
// The file is read front to back once. Everything is bounded by the header's
// picture size, refused above the pixel limit before any allocation, and by
// the file's length: a run-length code that points outside the picture, a
// palette index beyond the palette, or data that ends early is refused.
#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "tavik/files/codecs_p.h"

namespace tavik_library::files {

namespace {

enum : uint32_t { bi_rgb = 0, bi_rle8 = 1, bi_rle4 = 2, bi_bitfields = 3, bi_alphabitfields = 6 };

uint32_t u16(const uint8_t* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8; }
uint32_t u32(const uint8_t* p) { return u16(p) | u16(p + 2) << 16; }

class Reader {
public:
    explicit Reader(ByteSource& source) : source_(source) {}

    void read(void* target, size_t count) {
        if (source_.read(target, count) != count) {
            if (source_.failed()) throw FileError(FileErrorKind::unreadable, "cannot be read (input error)");
            throw FileError(FileErrorKind::truncated, "is truncated");
        }
        position_ += count;
    }

    // Skips forward to `offset` from the start of the file.
    void skip_to(uint64_t offset) {
        if (offset < position_) throw FileError(FileErrorKind::corrupt, "is corrupt (BMP: the pixels overlap the header)");
        uint8_t block[4096];
        while (position_ < offset) read(block, static_cast<size_t>(std::min<uint64_t>(sizeof block, offset - position_)));
    }

    // The next byte, or -1 at the end of the data.
    int next() {
        uint8_t byte;
        if (source_.read(&byte, 1) != 1) return -1;
        ++position_;
        return byte;
    }

private:
    ByteSource& source_;
    uint64_t position_ = 0;
};

// One channel of a masked pixel as 8 bits: a narrower value is widened by
// repeating its bits (5-bit 10110 is 10110101), a wider one keeps its top 8.
struct Channel {
    uint32_t mask = 0;
    uint32_t shift = 0;
    int bits = 0;
    explicit Channel(uint32_t m = 0) : mask(m) {
        if (mask == 0) return;
        shift = static_cast<uint32_t>(std::countr_zero(mask));
        bits = 32 - std::countl_zero(mask >> shift);
    }
    uint8_t of(uint32_t pixel) const {
        if (mask == 0) return 0;
        const uint32_t value = (pixel & mask) >> shift;
        if (bits >= 8) return static_cast<uint8_t>(value >> (bits - 8));
        uint32_t wide = 0;
        for (int at = 8 - bits; at > -bits; at -= bits) wide |= at >= 0 ? value << at : value >> -at;
        return static_cast<uint8_t>(wide);
    }
};

[[noreturn]] void corrupt(const char* why) { throw FileError(FileErrorKind::corrupt, "is corrupt (BMP: %s)", why); }

struct Header {
    uint32_t width = 0, height = 0;
    bool top_down = false;
    uint32_t bits = 0, compression = bi_rgb, colours_used = 0;
    uint32_t masks[4] = {};  // red, green, blue, alpha
    bool has_masks = false;
    bool core = false;  // 12-byte header: 3-byte palette entries
};

Header read_header(Reader& reader, uint32_t& pixel_offset) {
    uint8_t file_header[14];
    reader.read(file_header, sizeof file_header);
    pixel_offset = u32(file_header + 10);
    uint8_t size_bytes[4];
    reader.read(size_bytes, 4);
    const uint32_t size = u32(size_bytes);
    if (size != 12 && size != 40 && size != 52 && size != 56 && size != 108 && size != 124) {
        throw FileError(FileErrorKind::unsupported, "is a BMP file with a %u-byte header, which is not read (12, 40, "
                                                    "52, 56, 108 and 124-byte headers are)", size);
    }
    uint8_t info[124] = {};
    reader.read(info + 4, size - 4);
    Header header;
    int64_t width = 0, height = 0;
    if (size == 12) {
        header.core = true;
        width = u16(info + 4);
        height = u16(info + 6);
        header.bits = u16(info + 10);
    } else {
        width = static_cast<int32_t>(u32(info + 4));
        height = static_cast<int32_t>(u32(info + 8));
        header.bits = u16(info + 14);
        header.compression = u32(info + 16);
        header.colours_used = u32(info + 32);
        if (size >= 52) {
            for (int i = 0; i < (size >= 56 ? 4 : 3); ++i) header.masks[i] = u32(info + 40 + 4 * i);
            header.has_masks = true;
        }
    }
    if (width <= 0 || height == 0) corrupt("no pixels");
    header.top_down = height < 0;
    header.width = static_cast<uint32_t>(width);
    header.height = static_cast<uint32_t>(height < 0 ? -height : height);
    const bool palette = header.bits == 1 || header.bits == 4 || header.bits == 8;
    const bool direct = header.bits == 16 || header.bits == 24 || header.bits == 32;
    if (!palette && !direct) {
        throw FileError(FileErrorKind::unsupported, "is a BMP file of %u bits a pixel, which is not read (1, 4, 8, "
                                                    "16, 24 and 32 are)", header.bits);
    }
    const uint32_t c = header.compression;
    const bool valid = c == bi_rgb || (c == bi_rle8 && header.bits == 8) || (c == bi_rle4 && header.bits == 4) ||
                       ((c == bi_bitfields || c == bi_alphabitfields) && (header.bits == 16 || header.bits == 32));
    if (!valid) {
        throw FileError(FileErrorKind::unsupported, "is a BMP file of compression %u at %u bits a pixel, which is not "
                                                    "read", c, header.bits);
    }
    if ((c == bi_rle8 || c == bi_rle4) && header.top_down) corrupt("a run-length picture cannot be top-down");
    // A 40-byte header keeps its masks after it.
    if ((c == bi_bitfields || c == bi_alphabitfields) && !header.has_masks) {
        uint8_t masks[16];
        const int count = c == bi_alphabitfields ? 4 : 3;
        reader.read(masks, size_t(count) * 4);
        for (int i = 0; i < count; ++i) header.masks[i] = u32(masks + 4 * i);
        header.has_masks = true;
    }
    if (c == bi_rgb && direct) {
        // Only BITFIELDS pictures use the masks; the others have fixed layouts.
        std::memset(header.masks, 0, sizeof header.masks);
        if (header.bits == 16) {
            header.masks[0] = 0x7C00, header.masks[1] = 0x03E0, header.masks[2] = 0x001F;
        } else {
            header.masks[0] = 0xFF0000, header.masks[1] = 0xFF00, header.masks[2] = 0xFF;
        }
    }
    if (header.bits == 16) {
        for (uint32_t& mask : header.masks) mask &= 0xFFFF;
    }
    return header;
}

// Run-length coded indices into `indices` (rows bottom-up as in the file,
// each `width` long); pixels the code skips keep index 0.
void decode_runs(Reader& reader, const Header& header, std::vector<uint8_t>& indices) {
    const bool four = header.compression == bi_rle4;
    const uint32_t width = header.width, height = header.height;
    uint32_t x = 0, y = 0;
    // Some writers code the rows' padding too: pixels past the row's end
    // are dropped. (x stays below 2^32: a row ends within 2^24 codes.)
    auto put = [&](uint8_t index) {
        if (x < width) indices[size_t{y} * width + x] = index;
        ++x;
    };
    for (;;) {
        const int first = reader.next(), second = reader.next();
        if (first < 0 || second < 0) throw FileError(FileErrorKind::truncated, "is truncated");
        if (first > 0) {  // a run of `first` pixels
            for (int i = 0; i < first; ++i) {
                put(static_cast<uint8_t>(four ? (i % 2 == 0 ? second >> 4 : second & 15) : second));
            }
            continue;
        }
        if (second == 0) {  // end of the row
            x = 0;
            ++y;
        } else if (second == 1) {  // end of the picture
            return;
        } else if (second == 2) {  // move right and up
            const int dx = reader.next(), dy = reader.next();
            if (dx < 0 || dy < 0) throw FileError(FileErrorKind::truncated, "is truncated");
            x += static_cast<uint32_t>(dx);
            y += static_cast<uint32_t>(dy);
            if (x > width || y >= height) corrupt("a move goes past the picture");
        } else {  // `second` pixels as they are, padded to two bytes
            const uint32_t count = static_cast<uint32_t>(second);
            const uint32_t bytes = four ? (count + 1) / 2 : count;
            uint8_t literal[256];
            reader.read(literal, bytes + (bytes & 1));
            for (uint32_t i = 0; i < count; ++i) {
                put(four ? static_cast<uint8_t>(i % 2 == 0 ? literal[i / 2] >> 4 : literal[i / 2] & 15) : literal[i]);
            }
        }
        if (x > width + 1024) corrupt("a run goes past the picture");
        if (y == height) return;  // some writers end without the end code
    }
}

}  // namespace

void decode_bmp(ByteSource& source, PixelSink& sink) {
    Reader reader(source);
    uint32_t pixel_offset = 0;
    const Header header = read_header(reader, pixel_offset);
    const bool indexed = header.bits <= 8;
    const bool alpha = !indexed && header.masks[3] != 0;
    Layout layout{header.width, header.height, alpha ? 4u : 3u, 8};
    check_size(layout, sink.max_pixels, 1);

    // The palette, as RGB; an index beyond it is refused.
    std::vector<uint8_t> palette;
    if (indexed) {
        const uint32_t most = 1u << header.bits;
        const uint32_t count = header.colours_used == 0 || header.core ? most : header.colours_used;
        if (count > most) corrupt("the palette is larger than its indices reach");
        const size_t entry = header.core ? 3 : 4;
        std::vector<uint8_t> entries(count * entry);
        reader.read(entries.data(), entries.size());
        palette.resize(size_t{count} * 3);
        for (uint32_t i = 0; i < count; ++i) {
            palette[i * 3] = entries[i * entry + 2];
            palette[i * 3 + 1] = entries[i * entry + 1];
            palette[i * 3 + 2] = entries[i * entry];
        }
    }
    reader.skip_to(pixel_offset);
    sink.begin(layout);

    const uint32_t width = header.width;
    std::vector<uint8_t> out(layout.row_bytes());
    auto colour = [&](uint32_t index, uint8_t* pixel) {
        if (index * 3 >= palette.size()) corrupt("a pixel's index is beyond the palette");
        std::memcpy(pixel, &palette[index * 3], 3);
    };
    // The file's row r is the picture's row y.
    auto row_of = [&](uint32_t r) { return header.top_down ? r : header.height - 1 - r; };

    if (header.compression == bi_rle8 || header.compression == bi_rle4) {
        std::vector<uint8_t> indices(size_t{width} * header.height, 0);
        decode_runs(reader, header, indices);
        for (uint32_t r = 0; r < header.height; ++r) {
            for (uint32_t x = 0; x < width; ++x) colour(indices[size_t{r} * width + x], &out[size_t{x} * 3]);
            sink.put_rows(row_of(r), 1, out.data());
        }
        return;
    }

    const size_t stride = ((uint64_t{width} * header.bits + 31) / 32) * 4;
    std::vector<uint8_t> row(stride);
    const Channel channels[4] = {Channel(header.masks[0]), Channel(header.masks[1]), Channel(header.masks[2]),
                                 Channel(header.masks[3])};
    for (uint32_t r = 0; r < header.height; ++r) {
        reader.read(row.data(), stride);
        uint8_t* pixel = out.data();
        if (indexed) {
            const uint32_t per_byte = 8 / header.bits, mask = (1u << header.bits) - 1;
            for (uint32_t x = 0; x < width; ++x, pixel += 3) {
                const uint32_t shift = 8 - header.bits * (x % per_byte + 1);
                colour((row[x / per_byte] >> shift) & mask, pixel);
            }
        } else if (header.bits == 24) {
            for (uint32_t x = 0; x < width; ++x, pixel += 3) {
                pixel[0] = row[x * 3 + 2], pixel[1] = row[x * 3 + 1], pixel[2] = row[x * 3];
            }
        } else {
            const uint32_t bytes = header.bits / 8;
            for (uint32_t x = 0; x < width; ++x, pixel += layout.channels) {
                const uint32_t value = bytes == 2 ? u16(&row[x * 2]) : u32(&row[x * 4]);
                for (uint32_t c = 0; c < layout.channels; ++c) pixel[c] = channels[c].of(value);
            }
        }
        sink.put_rows(row_of(r), 1, out.data());
    }
}

}  // namespace tavik_library::files
