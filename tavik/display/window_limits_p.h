// The check that a display's window fits what its window system holds.
// Private to the library.
#pragma once

#include <cstdint>

namespace tavik_library::detail {

// Throws TavikArgumentException, naming `caller`, when a buffer of width x
// height shown at `scale` makes a window larger than the selected backend
// holds, per side or in pixels. Called before anything is allocated for it.
void check_window_fits(const char* caller, uint32_t width, uint32_t height, uint32_t scale);

}  // namespace tavik_library::detail
