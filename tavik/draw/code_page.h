// Text for the built-in fonts from UTF-8.
//
// The built-in fonts index their glyphs by the 8-bit codes of the
// Windows-1252 code page (ASCII, the Latin-1 letters and symbols at 160 to
// 255, and at 128 to 159 the euro sign, typographic quotes and dashes, the
// per-mille sign, and a few more letters such as Š, Œ and Ÿ). Text typed by
// the user, read from a file or written in source code is UTF-8; these
// functions turn it into what draw_text() expects:
//
//   img.draw_text(tavik::code_page_from_utf8("Grüße, 5 €").c_str(), ...);
//
// Every character the code page has becomes its code; any other character,
// and every malformed piece of UTF-8 (a stray continuation byte, a sequence
// cut short, an overlong form, a surrogate, a value past U+10FFFF), becomes
// one replacement character. Decoding never reads past the end of the input.
#pragma once

/// \file
/// Text for the built-in fonts from UTF-8.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tavik_library::tavik {

/// The Windows-1252 code of a Unicode code point, or -1 when the code page
/// has no such character. Control characters below 32 (tab and line end
/// among them) keep their codes; C1 controls (U+0080 to U+009F) have none.
int code_page_of(uint32_t code_point);

/// Decodes one UTF-8 character from `text` starting at `position`, which must
/// be before the end. Moves `position` past it and returns its code point;
/// on malformed input returns U+FFFD and moves past the longest prefix of a
/// valid sequence (at least one byte), so each bad piece counts once.
uint32_t next_code_point(std::string_view text, size_t& position);

/// `utf8` in the fonts' code page, one byte per character, each character
/// the code page lacks (and each malformed piece) as `replacement`.
std::string code_page_from_utf8(std::string_view utf8, char replacement = '?');

}  // namespace tavik_library::tavik
