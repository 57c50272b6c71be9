// The steps that turn a font table into a font list. Private to the library;
// get_font (image/list.h) is the public way in.
#pragma once

#include <cstdint>
#include <vector>

#include "tavik/image/list.h"

namespace tavik_library::detail {

// The inked pixels of one glyph, for a glyph whose three channels and mask
// are one and the same plane of 0 and 1, at most 64 columns wide, as every
// built-in glyph is. Drawn at opacity 1 it sets exactly the inked pixels, so
// the planes need not be read. `rows` is empty for a glyph of any other form.
struct GlyphInk {
    // A word of bits per row, bit x for column x.
    std::vector<uint64_t> rows;
    // The same pixels one by one, row by row, each as its row x 64 + its column.
    std::vector<uint16_t> pixels;
};

// A cached font: the list that get_font(height) copies and the ink of its
// glyphs 0 to 255. Built on first use; it lives as long as the program and
// is only read.
struct BuiltInFont {
    TavikList<unsigned char> list;
    GlyphInk ink[256];
};
const BuiltInFont& built_in_font(uint32_t height);

// The ink of glyph `code` of a font list laid out as decode_font() makes it.
GlyphInk ink_of(const TavikList<unsigned char>& font, uint32_t code);

// The 512-image font list of a table of cells w x h (see
// draw/fonts/font_tables_p.h for the bit format): glyph g at g, 3 channels of
// 0/1, and its one-channel mask at 256 + g, each cropped to its inked columns
// and widened by `spacing` blank columns.
TavikList<unsigned char> decode_font(const uint32_t* table, uint32_t w, uint32_t h, uint32_t spacing);

// Each image cropped to the columns its first channel inks; blank images keep
// their width. The space (32) and its mask (288) then take the width of the f
// (102).
TavikList<unsigned char> crop_glyphs(const TavikList<unsigned char>& list);

}  // namespace tavik_library::detail
