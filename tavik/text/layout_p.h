// Text laid out in lines of positioned glyphs: UTF-8 checked and decoded,
// each line ordered by the bidirectional algorithm (FriBidi), cut into runs
// of one direction and script, and each run shaped by HarfBuzz.
// Private to the library.
#pragma once

#include <cstdint>
#include <vector>

#include "tavik/text/font_instance_p.h"

namespace tavik_library::detail {

// One glyph: its pen position from the line's start on its baseline, in
// pixels, y downward.
struct PlacedGlyph {
    uint32_t id;
    float x, y;
};

struct TextLine {
    std::vector<PlacedGlyph> glyphs;  // left to right as shown
    float width = 0;                  // the sum of the advances
};

// The lines of `text`, split at "\n" (a "\r" before it is dropped). Text
// that is not valid UTF-8 throws TavikArgumentException, the message
// beginning with `who` (the calling member).
std::vector<TextLine> lay_out_text(const FontInstance& font, const char* text, const char* who);

}  // namespace tavik_library::detail
