// The web backend's free functions: the screen the browser reports, in
// device pixels, as the only display mode.
#include <cmath>

#include "tavik/display/platform/screen_scale_p.h"
#include "tavik/display/platform/web/web_library_p.h"
#include "tavik/display/platform/web/web_p.h"
#include "tavik/display/platform/web/web_window_p.h"

namespace tavik_library::platform::web {

std::unique_ptr<Window> open_window(std::string&) { return std::make_unique<WebWindow>(); }

FrameExtents frame_extents() { return FrameExtents{}; }

bool current_mode(DisplayMode& mode) {
    const int width = tavik_web_screen_size(0);
    const int height = tavik_web_screen_size(1);
    if (width <= 0 || height <= 0) return false;
    mode = DisplayMode{display_mode_record_size, 32, static_cast<uint32_t>(width), static_cast<uint32_t>(height), 0};
    return true;
}

bool enumerate_mode(uint32_t index, DisplayMode& mode) { return index == 0 && web::current_mode(mode); }

void change_mode(const DisplayMode&) {}

uint32_t suggested_scale() { return scale_for_dpi(96.0 * tavik_web_device_pixel_ratio()); }

}  // namespace tavik_library::platform::web
