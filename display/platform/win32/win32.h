// What a test or a tool may ask of a display's win32 window, without
// <windows.h>.
#pragma once

namespace tavik_library {
class TavikDisplay;
}

namespace tavik_library::platform::win32 {

// The window handle (HWND) of a display's win32 window; null when it has none.
void* window_handle(const TavikDisplay& display);

}  // namespace tavik_library::platform::win32
