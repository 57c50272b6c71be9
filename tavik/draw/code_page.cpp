// UTF-8 to Windows-1252, the code page of the built-in fonts.
#include "tavik/draw/code_page.h"

namespace tavik_library::tavik {

namespace {

constexpr uint32_t replacement_character = 0xFFFD;

// Codes 128 to 159; 0 where the code page assigns nothing.
constexpr uint16_t high_block[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 128
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 136
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 144
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 152
};

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

int code_page_of(uint32_t code_point) {
    if (code_point < 0x80 || (code_point >= 0xA0 && code_point <= 0xFF)) return static_cast<int>(code_point);
    if (code_point < 0x100) return -1;  // C1 controls: those codes hold other characters here
    for (int i = 0; i < 32; ++i) {
        if (high_block[i] == code_point) return 128 + i;
    }
    return -1;
}

uint32_t next_code_point(std::string_view text, size_t& position) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(position++);
    if (lead < 0x80) return lead;
    // The length the lead byte announces, and the range its first
    // continuation byte must lie in: narrower ranges after E0, ED, F0 and F4
    // rule out overlong forms, surrogates and values past U+10FFFF.
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    uint32_t point = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        point = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        point = lead & 0x0Fu;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        point = lead & 0x07u;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return replacement_character;  // a continuation byte, C0, C1 or F5 to FF
    }
    for (size_t k = 1; k < length; ++k) {
        if (position >= text.size()) return replacement_character;
        const unsigned char next = byte(position);
        const bool fits = k == 1 ? next >= low && next <= high : is_continuation(next);
        // The byte that breaks the sequence is not taken: it may start the next one.
        if (!fits) return replacement_character;
        point = (point << 6) | (next & 0x3Fu);
        ++position;
    }
    return point;
}

std::string code_page_from_utf8(std::string_view utf8, char replacement) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t position = 0; position < utf8.size();) {
        const int code = code_page_of(next_code_point(utf8, position));
        out += code < 0 ? replacement : static_cast<char>(code);
    }
    return out;
}

}  // namespace tavik_library::tavik
