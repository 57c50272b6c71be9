// What a test or a tool may ask of a display's Wayland window.
#pragma once

#include <cstdint>

namespace tavik_library {
class TavikDisplay;
}

namespace tavik_library::platform::wayland {

// Whether the display has a Wayland window.
bool is_wayland(const TavikDisplay& display);
// Whether the display's connection to the compositor has failed (or it has
// none).
bool connection_lost(const TavikDisplay& display);
// The buffer scale the window's surface is drawn with; 0 without a window.
int32_t buffer_scale(const TavikDisplay& display);

}  // namespace tavik_library::platform::wayland
