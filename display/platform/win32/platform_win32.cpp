// Chooses the backend behind the platform layer's free functions in the
// Windows build: the win32 backend, or the headless one when selected.
#include <atomic>

#include "display/platform/headless/headless.h"
#include "display/platform/headless/headless_screen_p.h"
#include "display/platform/platform.h"
#include "display/platform/win32/win32_p.h"

namespace tavik_library::platform {

namespace {
// Any backend but the headless one means the desktop's own: here, Windows.
std::atomic<Backend> backend{Backend::win32};
bool headless_selected() { return backend == Backend::headless; }
}  // namespace

void select_backend(Backend b) { backend = b; }
Backend selected_backend() { return backend; }

std::unique_ptr<Window> open_window(std::string&) {
    if (headless_selected()) return std::make_unique<headless::HeadlessWindow>();
    return win32::open_window();
}

FrameExtents frame_extents() {
    return headless_selected() ? headless::headless_frame_extents() : win32::frame_extents();
}

bool current_mode(DisplayMode& mode) {
    return headless_selected() ? headless::headless_current_mode(mode) : win32::current_mode(mode);
}

bool enumerate_mode(uint32_t index, DisplayMode& mode) {
    return headless_selected() ? headless::headless_enumerate_mode(index, mode)
                               : win32::enumerate_mode(index, mode);
}

uint32_t suggested_scale() {
    return headless_selected() ? headless::headless_suggested_scale() : win32::suggested_scale();
}

void change_mode(const DisplayMode& mode) {
    if (headless_selected())
        headless::headless_change_mode(mode);
    else
        win32::change_mode(mode);
}

}  // namespace tavik_library::platform
