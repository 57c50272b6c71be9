// The X11 backend's entry points for the platform layer.
#pragma once

#include <memory>
#include <string>

#include "tavik/display/platform/platform.h"

namespace tavik_library::platform::x11 {

std::unique_ptr<Window> open_window(std::string& error);
FrameExtents frame_extents();
// Window sizes and positions travel as 16-bit values: 32767 pixels per side
// is the most every server shows.
inline constexpr WindowLimits window_limits{32767, uint64_t{32767} * 32767};
bool current_mode(DisplayMode& mode);
bool enumerate_mode(uint32_t index, DisplayMode& mode);
uint32_t suggested_scale();

}  // namespace tavik_library::platform::x11
