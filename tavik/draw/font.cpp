// The built-in fonts: decoding a table into a font list, and get_font with
// its per-table caches.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <mutex>

#include "tavik/draw/font_p.h"
#include "tavik/draw/fonts/font_tables_p.h"
#include "tavik/image/list.h"

namespace tavik_library {

namespace {

struct FontTable {
    const uint32_t* words;
    uint32_t width, height, spacing;
};

// In order of cell height: a request takes the first table at least as tall.
constexpr FontTable font_tables[] = {
    {detail::font_7x11, 7, 11, 1},   {detail::font_10x13, 10, 13, 1}, {detail::font_8x17, 8, 17, 1},
    {detail::font_10x19, 10, 19, 2}, {detail::font_12x24, 12, 24, 2}, {detail::font_16x32, 16, 32, 2},
    {detail::font_19x38, 19, 38, 3}, {detail::font_29x57, 29, 57, 5},
};
constexpr uint32_t font_table_count = sizeof font_tables / sizeof font_tables[0];

uint32_t table_for_height(uint32_t height) {
    for (uint32_t i = 0; i < font_table_count; ++i) {
        if (font_tables[i].height >= height) return i;
    }
    return font_table_count - 1;
}

// The decoded font of one table, built on the first request. The build runs
// once even when two threads ask at the same time; afterwards the font is
// only read. A build that throws (out of memory) leaves the table to the
// next request: a lock and a flag rather than std::call_once, whose flag
// stays locked for good after a throw with the Windows threads library.
const detail::BuiltInFont& cached_font(uint32_t index) {
    static std::mutex building;
    static std::atomic<bool> built[font_table_count];
    static detail::BuiltInFont fonts[font_table_count];
    if (!built[index].load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> lock(building);
        if (!built[index].load(std::memory_order_relaxed)) {
            const FontTable& table = font_tables[index];
            detail::BuiltInFont& font = fonts[index];
            font.list = detail::decode_font(table.words, table.width, table.height, table.spacing);
            for (uint32_t code = 0; code < 256; ++code) font.ink[code] = detail::ink_of(font.list, code);
            built[index].store(true, std::memory_order_release);
        }
    }
    return fonts[index];
}

}  // namespace

namespace detail {

const BuiltInFont& built_in_font(uint32_t height) { return cached_font(table_for_height(height)); }

GlyphInk ink_of(const TavikList<unsigned char>& font, uint32_t code) {
    GlyphInk ink;
    if (code + 256 >= font.size) return ink;
    const Tavik<unsigned char>& glyph = font.data[code];
    const Tavik<unsigned char>& mask = font.data[code + 256];
    if (glyph.is_empty() || glyph.depth != 1 || glyph.channels != 3 || glyph.width > 64 || mask.width != glyph.width ||
        mask.height != glyph.height || mask.depth != 1 || mask.channels != 1) {
        return ink;
    }
    const size_t plane = size_t{glyph.width} * glyph.height;
    std::vector<uint64_t> rows(glyph.height, 0);
    for (size_t p = 0; p < plane; ++p) {
        const unsigned char m = mask.data[p];
        if (m > 1 || glyph.data[p] != m || glyph.data[p + plane] != m || glyph.data[p + 2 * plane] != m) return ink;
        rows[p / glyph.width] |= uint64_t{m} << (p % glyph.width);
    }
    for (uint32_t y = 0; y < glyph.height; ++y) {
        for (uint64_t bits = rows[y]; bits != 0; bits &= bits - 1) {
            ink.pixels.push_back(uint16_t(y * 64 + uint32_t(std::countr_zero(bits))));
        }
    }
    ink.rows = std::move(rows);
    return ink;
}

TavikList<unsigned char> decode_font(const uint32_t* table, uint32_t w, uint32_t h, uint32_t spacing) {
    TavikList<unsigned char> font, masks;
    font.assign(256, w, h, 1, 3);
    masks.assign(256, w, h, 1, 1);
    font.insert(masks, 256);

    // The bits run through the whole table row by row, across all 256 cells.
    const uint32_t* word = table;
    uint32_t bits = 0, mask = 0;
    const uint32_t plane = w * h;
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < 256 * w; ++x) {
            mask >>= 1;
            if (mask == 0) {
                bits = *word++;
                mask = 0x80000000u;
            }
            const unsigned char ink = (bits & mask) != 0 ? 1 : 0;
            const uint32_t offset = x % w + y * w;
            unsigned char* glyph = font.data[x / w].data;
            glyph[offset] = glyph[offset + plane] = glyph[offset + 2 * plane] = ink;
            font.data[256 + x / w].data[offset] = ink;
        }
    }

    font = crop_glyphs(font);
    for (uint32_t i = 0; i < font.size; ++i) {
        Tavik<unsigned char>& image = font.data[i];
        if (!image.is_empty()) image.resize(int(image.width + spacing), int(image.height), 1, -100, 0);
    }
    return font;
}

TavikList<unsigned char> crop_glyphs(const TavikList<unsigned char>& list) {
    TavikList<unsigned char> cropped;
    for (uint32_t i = 0; i < list.size; ++i) {
        const Tavik<unsigned char>& image = list.data[i];
        if (image.is_empty()) {
            cropped.insert(image, cropped.size);
            continue;
        }
        uint32_t first = image.width, last = 0;
        for (uint32_t row = 0; row < image.height * image.depth; ++row) {
            const unsigned char* pixel = image.data + size_t{row} * image.width;
            for (uint32_t x = 0; x < image.width; ++x) {
                if (pixel[x] != 0) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
            }
        }
        if (first <= last) {
            cropped.insert(image.get_crop(int(first), 0, int(last), int(image.height - 1)), cropped.size);
        } else {
            cropped.insert(Tavik<unsigned char>(image.width, image.height, 1, image.channels, 0), cropped.size);
        }
    }

    // The space is as wide as the f.
    if (cropped.size > 102) {
        const uint32_t f_width = cropped.data[102].width;
        for (uint32_t index : {32u, 288u}) {
            if (index >= cropped.size) continue;
            Tavik<unsigned char>& space = cropped.data[index];
            if (f_width == 0 || space.is_empty()) {
                space.assign();
            } else {
                space = space.get_resize(int(f_width), int(space.height), int(space.depth), int(space.channels), 1, -1);
            }
        }
    }
    return cropped;
}

}  // namespace detail

template <typename T>
TavikList<T> TavikList<T>::get_font(uint32_t height) {
    return cached_font(table_for_height(height)).list;
}

template TavikList<unsigned char> TavikList<unsigned char>::get_font(uint32_t);

}  // namespace tavik_library
