// The win32 backend's entry points for the platform layer: windows of the
// system's predefined MDI-client class, so that no window class of our own is
// registered, and the display modes of the current display device.
#pragma once

#include <memory>
#include <string>

#include "tavik/display/platform/platform.h"

namespace tavik_library::platform::win32 {

// Never fails: `error` is left as it is.
std::unique_ptr<Window> open_window(std::string& error);
FrameExtents frame_extents();
// Windows keeps window sizes within 16-bit coordinates: 32767 pixels per side.
inline constexpr WindowLimits window_limits{32767, uint64_t{32767} * 32767};
bool current_mode(DisplayMode& mode);
bool enumerate_mode(uint32_t index, DisplayMode& mode);
void change_mode(const DisplayMode& mode);
// From the system's DPI, which Windows reports as 96 to a program that has
// not declared itself DPI-aware.
uint32_t suggested_scale();

}  // namespace tavik_library::platform::win32
