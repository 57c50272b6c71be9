// BMP encoding, by hand like the decoder: grey as 8-bit with a grey palette,
// RGB as 24-bit, pictures with alpha as 32-bit BITFIELDS under a version 5
// header (the one that names an alpha mask); rows bottom-up, the layout
// every reader takes.
#include <algorithm>
#include <cstring>
#include <vector>

#include "tavik/files/codecs_p.h"

namespace tavik_library::files {

namespace {

// Builds everything before the pixels in one zeroed buffer, writes it, then pulls the picture from
// the source a row at a time, so only one row is held in memory. The two put helpers store
// integers low byte first whatever the host's byte order. Samples are read as single bytes, so the
// source's layout must have 8 bits. A failed write throws from write_all and leaves the output
// partly written.
void put16(uint8_t* p, uint32_t value) {
    p[0] = static_cast<uint8_t>(value), p[1] = static_cast<uint8_t>(value >> 8);
}
void put32(uint8_t* p, uint32_t value) {
    put16(p, value & 0xFFFF);
    put16(p + 2, value >> 16);
}

}  // namespace

void encode_bmp(const PixelSource& source, std::FILE* out) {
    const Layout& layout = source.layout;
    // An even channel count, 2 or 4, means the last sample is alpha.
    const bool grey = layout.channels == 1, alpha = layout.channels % 2 == 0;
    const uint32_t bits = grey ? 8 : alpha ? 32 : 24;
    const uint32_t info_size = alpha ? 124 : 40;
    const uint32_t palette_size = grey ? 256 * 4 : 0;
    // Rows are padded to whole 4-byte units: 5 RGB pixels are 120 bits, giving 16 bytes, one of
    // them padding.
    const uint64_t stride = ((uint64_t{layout.width} * bits + 31) / 32) * 4;
    const uint64_t pixel_offset = 14 + info_size + palette_size;
    const uint64_t file_size = pixel_offset + stride * layout.height;
    // The header stores sizes in 32 bits, so this must precede the narrowing casts below; nothing
    // has been written yet.
    if (file_size > 0xFFFFFFFFu) {
        throw FileError(FileErrorKind::unwritable, "BMP: %ux%u pixels make a file of more than 4 GiB", layout.width,
                        layout.height);
    }
    std::vector<uint8_t> header(pixel_offset, 0);
    uint8_t* p = header.data();
    p[0] = 'B', p[1] = 'M';
    put32(p + 2, static_cast<uint32_t>(file_size));
    put32(p + 10, static_cast<uint32_t>(pixel_offset));
    uint8_t* info = p + 14;
    put32(info, info_size);
    put32(info + 4, layout.width);
    put32(info + 8, layout.height);  // positive: bottom-up
    put16(info + 12, 1);
    put16(info + 14, bits);
    put32(info + 16, alpha ? 3 : 0);  // BITFIELDS or RGB
    put32(info + 20, static_cast<uint32_t>(stride * layout.height));
    put32(info + 24, 2835), put32(info + 28, 2835);  // 72 dots an inch
    if (grey) put32(info + 32, 256);
    if (alpha) {
        // The masks apply to a little-endian pixel, so red, 0x00FF0000, is byte 2, matching the
        // order stored below.
        put32(info + 40, 0x00FF0000), put32(info + 44, 0x0000FF00), put32(info + 48, 0x000000FF);
        put32(info + 52, 0xFF000000);
        put32(info + 56, 0x73524742);  // 'sRGB'
        put32(info + 108, 4);          // rendering intent: pictures
    }
    for (uint32_t i = 0; i < palette_size / 4; ++i) {
        uint8_t* entry = p + 14 + info_size + i * 4;
        entry[0] = entry[1] = entry[2] = static_cast<uint8_t>(i);
    }
    write_all(out, header.data(), header.size());

    // The padding bytes at the row's end are never assigned, so they keep this zero.
    std::vector<uint8_t> samples(layout.row_bytes()), row(stride, 0);
    for (uint32_t r = 0; r < layout.height; ++r) {
        source.get_rows(layout.height - 1 - r, 1, samples.data());
        for (uint32_t x = 0; x < layout.width; ++x) {
            const uint8_t* in = &samples[size_t{x} * layout.channels];
            if (grey) {
                row[x] = in[0];
            } else if (!alpha) {
                row[x * 3] = in[2], row[x * 3 + 1] = in[1], row[x * 3 + 2] = in[0];
            } else {
                // Grey with alpha repeats its grey sample in all three colours.
                const bool colour = layout.channels == 4;
                uint8_t* pixel = &row[size_t{x} * 4];
                pixel[0] = colour ? in[2] : in[0];
                pixel[1] = colour ? in[1] : in[0];
                pixel[2] = in[0];
                pixel[3] = in[layout.channels - 1];
            }
        }
        write_all(out, row.data(), row.size());
    }
}

}  // namespace tavik_library::files
