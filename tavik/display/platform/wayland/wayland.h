// What a test or a tool may ask of a Wayland window.
#pragma once

#include <cstdint>

#include "tavik/display/platform/platform.h"

namespace tavik_library::platform::wayland {

// Whether the window is a Wayland window.
bool is_wayland(Window& window);
// Whether the window's connection to the compositor has failed (true when
// it is not a Wayland window).
bool connection_lost(Window& window);
// The buffer scale the window's surface is drawn with; 0 when it is not a
// Wayland window.
int32_t buffer_scale(Window& window);

}  // namespace tavik_library::platform::wayland
