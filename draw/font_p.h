// The steps that turn a font table into a font list. Private to the library;
// get_font (image/list.h) is the public way in.
#pragma once

#include <cstdint>

#include "image/list.h"

namespace tavik_library::detail {

// The cached font that get_font(height) copies, built on first use; it lives
// as long as the program and is only read.
const TavikList<unsigned char>& built_in_font(uint32_t height);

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
