// What a test or a tool may ask of a display's X11 window, without XCB.
#pragma once

#include <cstdint>

namespace tavik_library {
class TavikDisplay;
}

namespace tavik_library::platform::x11 {

// The X window id of a display's window; 0 when it has no X11 window.
uint32_t window_id(const TavikDisplay& display);
// Whether the display's X connection has failed (or it has none).
bool connection_lost(const TavikDisplay& display);

}  // namespace tavik_library::platform::x11
