// Captions are 8-bit text, each byte a Latin-1 character; window systems
// that take UTF-8 titles get them converted here.
#pragma once

#include <string>

namespace tavik_library::platform {

// The 8-bit caption as UTF-8, each byte read as Latin-1.
inline std::string utf8_from_latin1(const char* text) {
    std::string out;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (*p < 0x80) {
            out += static_cast<char>(*p);
        } else {
            out += static_cast<char>(0xC0 | (*p >> 6));
            out += static_cast<char>(0x80 | (*p & 0x3F));
        }
    }
    return out;
}

}  // namespace tavik_library::platform
