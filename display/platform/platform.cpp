// Chooses the backend behind the platform layer's free functions: the
// headless screen when selected, otherwise the build's native backend (x11
// on Linux, win32 on Windows), which offers the same entry points.
#include "display/platform/platform.h"

#include <atomic>

#include "display/platform/headless/headless.h"
#include "display/platform/headless/headless_screen_p.h"

#ifdef _WIN32
#include "display/platform/win32/win32_p.h"
#else
#include "display/platform/x11/x11_p.h"
#endif

namespace tavik_library::platform {

namespace {

#ifdef _WIN32
namespace native = win32;
constexpr Backend native_backend = Backend::win32;
#else
namespace native = x11;
constexpr Backend native_backend = Backend::x11;
#endif

std::atomic<Backend> backend{native_backend};

// Any backend but the headless one means the build's native one.
bool headless_selected() { return backend == Backend::headless; }

}  // namespace

void select_backend(Backend b) { backend = b; }
Backend selected_backend() { return backend; }

std::unique_ptr<Window> open_window(std::string& error) {
    if (headless_selected()) return std::make_unique<headless::HeadlessWindow>();
    return native::open_window(error);
}

FrameExtents frame_extents() {
    return headless_selected() ? headless::headless_frame_extents() : native::frame_extents();
}

bool current_mode(DisplayMode& mode) {
    return headless_selected() ? headless::headless_current_mode(mode) : native::current_mode(mode);
}

bool enumerate_mode(uint32_t index, DisplayMode& mode) {
    return headless_selected() ? headless::headless_enumerate_mode(index, mode)
                               : native::enumerate_mode(index, mode);
}

uint32_t suggested_scale() {
    return headless_selected() ? headless::headless_suggested_scale() : native::suggested_scale();
}

void change_mode(const DisplayMode& mode) {
    if (headless_selected())
        headless::headless_change_mode(mode);
    else
        native::change_mode(mode);
}

}  // namespace tavik_library::platform
