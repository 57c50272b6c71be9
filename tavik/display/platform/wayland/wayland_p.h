// The Wayland backend's entry points for the platform layer.
#pragma once

#include <memory>
#include <string>

#include "tavik/display/platform/platform.h"

namespace tavik_library::platform::wayland {

// A window on the compositor named by WAYLAND_DISPLAY; null, with `error`
// saying why, when there is none or it cannot show a window.
std::unique_ptr<Window> open_window(std::string& error);
// Whether WAYLAND_DISPLAY names a compositor that answers a round trip
// within answer_timeout (connection_p.h).
bool compositor_reachable();
FrameExtents frame_extents();
// A window's two frames share one shared-memory pool, whose size and every
// buffer's stride travel as 32-bit signed values.
inline constexpr WindowLimits window_limits{INT32_MAX / 4, INT32_MAX / 8};
// The first output's current mode, in pixels.
bool current_mode(DisplayMode& mode);
bool enumerate_mode(uint32_t index, DisplayMode& mode);
// The largest integer scale among the outputs; 0 without a compositor.
int32_t output_scale();

}  // namespace tavik_library::platform::wayland
