// What a test or a tool may ask of a display's window on the build's native
// window systems (the backends' own calls, given the display's window).
#pragma once

#include <cstdint>
#include <vector>

#include "tavik/display/display.h"

namespace tavik_library::platform {

#ifdef _WIN32

namespace win32 {
// The window handle (HWND) of a display's win32 window; null when it has none.
void* window_handle(const TavikDisplay& display);
}  // namespace win32

#else

namespace x11 {
// The X window id of a display's window; 0 when it has no X11 window.
uint32_t window_id(const TavikDisplay& display);
// Whether the display's X connection has failed (or it has none).
bool connection_lost(const TavikDisplay& display);
// Whether the display's frames go through shared memory with the X server.
bool presents_through_shared_memory(const TavikDisplay& display);
// The System V ids of the shared-memory segments its frames go through.
std::vector<int> shared_memory_segments(const TavikDisplay& display);
}  // namespace x11

namespace wayland {
// Whether the display has a Wayland window.
bool is_wayland(const TavikDisplay& display);
// Whether the display's connection to the compositor has failed (or it has
// none).
bool connection_lost(const TavikDisplay& display);
// The buffer scale the window's surface is drawn with; 0 without a window.
int32_t buffer_scale(const TavikDisplay& display);
}  // namespace wayland

#endif

}  // namespace tavik_library::platform
