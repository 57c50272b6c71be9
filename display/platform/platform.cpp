// Chooses the backend behind the platform layer's free functions.
#include "display/platform/platform.h"

#include <atomic>

#include "display/platform/headless/headless.h"
#include "display/platform/headless/headless_screen_p.h"
#include "display/platform/x11/x11_p.h"

namespace tavik_library::platform {

namespace {
std::atomic<Backend> backend{Backend::x11};
}

void select_backend(Backend b) { backend = b; }
Backend selected_backend() { return backend; }

std::unique_ptr<Window> open_window(std::string& error) {
    if (backend == Backend::headless) return std::make_unique<headless::HeadlessWindow>();
    return x11::open_window(error);
}

FrameExtents frame_extents() {
    return backend == Backend::headless ? headless::headless_frame_extents() : x11::frame_extents();
}

bool current_mode(DisplayMode& mode) {
    return backend == Backend::headless ? headless::headless_current_mode(mode) : x11::current_mode(mode);
}

bool enumerate_mode(uint32_t index, DisplayMode& mode) {
    return backend == Backend::headless ? headless::headless_enumerate_mode(index, mode)
                                        : x11::enumerate_mode(index, mode);
}

uint32_t suggested_scale() {
    return backend == Backend::headless ? headless::headless_suggested_scale() : x11::suggested_scale();
}

void change_mode(const DisplayMode& mode) {
    if (backend == Backend::headless) headless::headless_change_mode(mode);
    // X11 offers only its current mode, and switching to it changes nothing.
}

}  // namespace tavik_library::platform
