// Placeholder until the X11 windows arrive.
#include "display/platform/x11/x11_p.h"

namespace tavik_library::platform::x11 {

std::unique_ptr<Window> open_window(std::string& error) {
    error = "no X display could be opened";
    return nullptr;
}
FrameExtents frame_extents() { return {}; }
bool current_mode(DisplayMode&) { return false; }
bool enumerate_mode(uint32_t, DisplayMode&) { return false; }

}  // namespace tavik_library::platform::x11
