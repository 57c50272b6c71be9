// What a test or a tool may ask of an X11 window, without XCB.
#pragma once

#include <cstdint>
#include <vector>

#include "tavik/display/platform/platform.h"

namespace tavik_library::platform::x11 {

// The X window id of a window; 0 when it is not an X11 window.
uint32_t window_id(Window& window);
// Whether the window's X connection has failed (true when it is not an X11
// window).
bool connection_lost(Window& window);
// Whether the window's frames go through shared memory with the server
// (decided on its first frame; false when it is not an X11 window).
bool presents_through_shared_memory(Window& window);
// The System V ids of the segments its frames go through now.
std::vector<int> shared_memory_segments(Window& window);

}  // namespace tavik_library::platform::x11
