// What a test or a tool may ask of a win32 window, without <windows.h>.
#pragma once

#include "tavik/display/platform/platform.h"

namespace tavik_library::platform::win32 {

// The window handle (HWND) of a win32 window; null when it is another
// backend's.
void* window_handle(Window& window);

}  // namespace tavik_library::platform::win32
