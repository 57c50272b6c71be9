// UTF-8 into the fonts' code page: every character the code page has, the
// replacement for the rest, and malformed input read within its bounds.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "tavik/draw/code_page.h"

namespace {

using namespace tavik_library;
using namespace std::literals;

// Codes 128 to 159 as their characters, typed here in UTF-8; a space marks
// the five codes that the code page leaves unassigned.
const char* const codes_128_to_159[32] = {
    "€", " ", "‚", "ƒ", "„", "…", "†", "‡", "ˆ", "‰", "Š", "‹", "Œ", " ", "Ž", " ",
    " ", "‘", "’", "“", "”", "•", "–", "—", "˜", "™", "š", "›", "œ", " ", "ž", "Ÿ",
};

// Code point to UTF-8, written out for the test's own ranges.
std::string utf8(uint32_t point) {
    std::string s;
    if (point < 0x80) {
        s += static_cast<char>(point);
    } else {
        s += static_cast<char>(0xC0 | (point >> 6));
        s += static_cast<char>(0x80 | (point & 0x3F));
    }
    return s;
}

TEST(CodePage, EveryCharacterOfTheCodePageBecomesItsCode) {
    for (uint32_t code = 0; code < 128; ++code) {
        EXPECT_EQ(tavik::code_page_from_utf8(utf8(code)), std::string(1, static_cast<char>(code))) << code;
    }
    for (uint32_t code = 128; code < 160; ++code) {
        const std::string character = codes_128_to_159[code - 128];
        if (character == " ") continue;
        EXPECT_EQ(tavik::code_page_from_utf8(character), std::string(1, static_cast<char>(code))) << code;
    }
    for (uint32_t code = 160; code < 256; ++code) {
        EXPECT_EQ(tavik::code_page_from_utf8(utf8(code)), std::string(1, static_cast<char>(code))) << code;
    }
    EXPECT_EQ(tavik::code_page_from_utf8("Grüße, 5 €\tà\n"), "Gr\xFC\xDF" "e, 5 \x80\t\xE0\n");
}

TEST(CodePage, CharactersTheCodePageLacksBecomeTheReplacement) {
    const struct {
        const char* utf8;
        const char* expected;
    } cases[] = {
        {"\xC2\x80", "?"},           // U+0080, a C1 control: its code holds the euro sign
        {"\xC2\x9F", "?"},           // U+009F
        {"Ā", "?"},                  // U+0100, just past Latin-1
        {"日本", "??"},
        {"\xF0\x9F\x98\x80!", "?!"},  // four bytes, one character
        {"\xEF\xBF\xBD", "?"},       // U+FFFD itself
    };
    for (const auto& c : cases) EXPECT_EQ(tavik::code_page_from_utf8(c.utf8), c.expected) << c.utf8;
    EXPECT_EQ(tavik::code_page_from_utf8("日", '#'), "#");
    EXPECT_EQ(tavik::code_page_of(0x2122), 153);  // ™
    EXPECT_EQ(tavik::code_page_of(0x81), -1);
    EXPECT_EQ(tavik::code_page_of(0x110000), -1);
}

// Each malformed piece gives one replacement, and a byte that breaks a
// sequence starts the next character instead of being swallowed.
TEST(CodePage, MalformedUtf8GivesOneReplacementPerBadPiece) {
    const struct {
        std::string_view utf8;
        std::string_view expected;
    } cases[] = {
        {"\x80", "?"},                     // a stray continuation byte
        {"\xBF\xBF", "??"},
        {"\xC3", "?"},                     // cut short at the end
        {"\xC3(", "?("},                   // broken by an ASCII byte, which stays
        {"\xE2\x82", "?"},                 // three bytes cut after two
        {"\xE2\x82(", "?("},
        {"\xF0\x9F\x98", "?"},
        {"\xC0\xAF", "??"},                // overlong '/'
        {"\xC1\xBF", "??"},
        {"\xE0\x80\xAF", "???"},           // overlong, three bytes
        {"\xF0\x80\x80\xAF", "????"},      // overlong, four bytes
        {"\xED\xA0\x80", "???"},           // a surrogate
        {"\xF4\x90\x80\x80", "????"},      // past U+10FFFF
        {"\xF5\x80", "??"},
        {"\xFF\xFEz", "??z"},
        {"a\0b"sv, "a\0b"sv},                // NUL is a character like any other
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tavik::code_page_from_utf8(c.utf8), c.expected) << testing::PrintToString(std::string(c.utf8));
    }
}

// The input lies at the very end of its own heap block, so a read past it
// would be caught by AddressSanitizer.
TEST(CodePage, DecodingStopsAtTheEndOfTheInput) {
    for (const std::string_view sequence : {"\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xC3\xBC"}) {
        for (size_t length = 1; length <= sequence.size(); ++length) {
            const std::unique_ptr<char[]> block(new char[length]);
            std::memcpy(block.get(), sequence.data(), length);
            const std::string converted = tavik::code_page_from_utf8(std::string_view(block.get(), length));
            EXPECT_EQ(converted.size(), 1u) << length;
            size_t position = 0;
            tavik::next_code_point(std::string_view(block.get(), length), position);
            EXPECT_LE(position, length);
        }
    }
}

}  // namespace
