// The X11 backend's entry points for the platform layer.
#pragma once

#include <memory>
#include <string>

#include "tavik/display/platform/platform.h"

namespace tavik_library::platform::x11 {

std::unique_ptr<Window> open_window(std::string& error);
FrameExtents frame_extents();
bool current_mode(DisplayMode& mode);
bool enumerate_mode(uint32_t index, DisplayMode& mode);
uint32_t suggested_scale();

}  // namespace tavik_library::platform::x11
