// The pointer and its visibility over the window, for the game.
#include "tavik/display/display.h"
#include "tavik/display/platform/clamp_p.h"

namespace tavik_library {

TavikDisplay& TavikDisplay::set_mouse(int x, int y) {
    if (is_closed || x < 0 || y < 0 || !window) return *this;
    // The warp takes screen pixels, so the window's origin is refreshed first; the sum is made in
    // 64 bits and clamped so it cannot wrap.
    update_window_position();
    window->warp_pointer(platform::clamp_to<int32_t>(int64_t{window_x} + window_coordinate(x)),
                         platform::clamp_to<int32_t>(int64_t{window_y} + window_coordinate(y)));
    mouse_x = x;
    mouse_y = y;
    return *this;
}

TavikDisplay& TavikDisplay::show_mouse() {
    cursor_visible = true;
    if (window) {
        window->set_cursor_visible(true);
        window->send_set_cursor();
    }
    return *this;
}

TavikDisplay& TavikDisplay::hide_mouse() {
    // Without a window only this flag changes, and start() sets it back to true, so hiding the
    // pointer before opening does not last.
    cursor_visible = false;
    if (window) {
        window->set_cursor_visible(false);
        window->send_set_cursor();
    }
    return *this;
}

}  // namespace tavik_library
