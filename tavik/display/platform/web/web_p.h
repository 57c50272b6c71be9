// The web backend's entry points for the platform layer: a window is a
// canvas in the page; the screen is the one the browser reports.
#pragma once

#include <memory>
#include <string>

#include "tavik/display/platform/platform.h"

namespace tavik_library::platform::web {

// Never fails: `error` is left as it is.
std::unique_ptr<Window> open_window(std::string& error);
// A canvas has no frame.
FrameExtents frame_extents();
// Browsers refuse canvases beyond 32767 pixels a side or 2^28 pixels
// (16384 x 16384) in all.
inline constexpr WindowLimits window_limits{32767, uint64_t{1} << 28};
// The screen's size in device pixels; its only mode.
bool current_mode(DisplayMode& mode);
bool enumerate_mode(uint32_t index, DisplayMode& mode);
// A page cannot switch the screen's mode: nothing changes.
void change_mode(const DisplayMode& mode);
// From the device pixel ratio, as 96 dots per inch times the ratio.
uint32_t suggested_scale();

}  // namespace tavik_library::platform::web
