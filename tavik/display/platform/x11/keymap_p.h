// X key symbols to Windows virtual-key codes.
#pragma once

#include <cstdint>

namespace tavik_library::platform::x11 {

// The code of a key's unshifted symbol (letters by their capitals, digits,
// Escape 27, Tab 9, Enter 13, arrows 37 to 40, F1 to F12 112 to 123 ...);
// 0 for a key that has none.
uint32_t virtual_key(uint32_t keysym);

}  // namespace tavik_library::platform::x11
