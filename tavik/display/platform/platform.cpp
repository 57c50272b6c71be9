// Chooses the backend behind the platform layer's free functions.
//
// A program may choose with select_backend() before its first display. On
// Linux, TAVIK_PLATFORM (wayland, x11 or headless) chooses otherwise; else
// Wayland when WAYLAND_DISPLAY names a compositor that answers within a few
// seconds, X11 otherwise. The automatic choice is made once, when first
// needed. On Windows the backend is win32 unless the program chose the
// headless one.
#include "tavik/display/platform/platform.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "tavik/display/platform/headless/headless.h"
#include "tavik/display/platform/headless/headless_screen_p.h"

#ifdef _WIN32
#include "tavik/display/platform/win32/win32_p.h"
#elif defined(__EMSCRIPTEN__)
#include "tavik/display/platform/web/web_p.h"
#else
#include "tavik/display/platform/wayland/connection_p.h"
#include "tavik/display/platform/wayland/wayland_p.h"
#include "tavik/display/platform/x11/x11_p.h"
#endif

namespace tavik_library::platform {

namespace {

std::mutex choice_mutex;
bool chosen = false;                // by the program or, once made, automatically
bool chosen_automatically = false;  // neither the program nor TAVIK_PLATFORM chose
bool bad_override = false;          // TAVIK_PLATFORM names no backend
std::atomic<Backend> backend{Backend::x11};

#ifdef _WIN32

// Any backend but the headless one means the desktop's own: here, Windows.
Backend resolve() {
    std::lock_guard<std::mutex> lock(choice_mutex);
    if (!chosen) {
        backend = Backend::win32;
        chosen = true;
    }
    return backend;
}

std::unique_ptr<Window> open_native_window(Backend, std::string& error) { return win32::open_window(error); }
WindowLimits native_window_limits(Backend) { return win32::window_limits; }
FrameExtents native_frame_extents(Backend) { return win32::frame_extents(); }
bool native_current_mode(Backend, DisplayMode& mode) { return win32::current_mode(mode); }
bool native_enumerate_mode(Backend, uint32_t index, DisplayMode& mode) { return win32::enumerate_mode(index, mode); }
uint32_t native_suggested_scale(Backend) { return win32::suggested_scale(); }
void native_change_mode(Backend, const DisplayMode& mode) { win32::change_mode(mode); }

#elif defined(__EMSCRIPTEN__)

// In a page the backend is the web's unless the program chose the headless one.
Backend resolve() {
    std::lock_guard<std::mutex> lock(choice_mutex);
    if (!chosen) {
        backend = Backend::web;
        chosen = true;
    }
    return backend;
}

std::unique_ptr<Window> open_native_window(Backend, std::string& error) { return web::open_window(error); }
WindowLimits native_window_limits(Backend) { return web::window_limits; }
FrameExtents native_frame_extents(Backend) { return web::frame_extents(); }
bool native_current_mode(Backend, DisplayMode& mode) { return web::current_mode(mode); }
bool native_enumerate_mode(Backend, uint32_t index, DisplayMode& mode) { return web::enumerate_mode(index, mode); }
uint32_t native_suggested_scale(Backend) { return web::suggested_scale(); }
void native_change_mode(Backend, const DisplayMode& mode) { web::change_mode(mode); }

#else

Backend resolve() {
    std::lock_guard<std::mutex> lock(choice_mutex);
    if (!chosen) {
        const char* name = std::getenv("TAVIK_PLATFORM");
        if (name && *name) {
            if (std::strcmp(name, "wayland") == 0) {
                backend = Backend::wayland;
            } else if (std::strcmp(name, "x11") == 0) {
                backend = Backend::x11;
            } else if (std::strcmp(name, "headless") == 0) {
                backend = Backend::headless;
            } else {
                // Refused when a display opens, rather than guessed.
                backend = Backend::x11;
                bad_override = true;
            }
        } else {
            const char* wayland_display = std::getenv("WAYLAND_DISPLAY");
            const bool live = wayland_display && *wayland_display && wayland::compositor_reachable();
            backend = live ? Backend::wayland : Backend::x11;
            chosen_automatically = true;
        }
        chosen = true;
    }
    return backend;
}

std::unique_ptr<Window> open_native_window(Backend b, std::string& error) {
    if (b == Backend::wayland) return wayland::open_window(error);
    bool automatic, bad;
    {
        std::lock_guard<std::mutex> lock(choice_mutex);
        automatic = chosen_automatically;
        bad = bad_override;
    }
    if (bad) {
        error = std::string("TAVIK_PLATFORM is \"") + std::getenv("TAVIK_PLATFORM") +
                "\"; it takes wayland, x11 or headless.";
        return nullptr;
    }
    std::unique_ptr<Window> window = x11::open_window(error);
    // Chosen for lack of a compositor, X11 says that both were tried.
    if (!window && automatic) {
        error += " No Wayland compositor could be reached either (WAYLAND_DISPLAY is " +
                 wayland::display_description() + ").";
    }
    return window;
}

FrameExtents native_frame_extents(Backend b) {
    return b == Backend::wayland ? wayland::frame_extents() : x11::frame_extents();
}

WindowLimits native_window_limits(Backend b) {
    return b == Backend::wayland ? wayland::window_limits : x11::window_limits;
}

bool native_current_mode(Backend b, DisplayMode& mode) {
    return b == Backend::wayland ? wayland::current_mode(mode) : x11::current_mode(mode);
}

bool native_enumerate_mode(Backend b, uint32_t index, DisplayMode& mode) {
    return b == Backend::wayland ? wayland::enumerate_mode(index, mode) : x11::enumerate_mode(index, mode);
}

uint32_t native_suggested_scale(Backend b) {
    // The outputs' own scale: the compositor draws a window's buffer one
    // pixel per screen pixel there, so the display's scale makes up the size.
    if (b == Backend::wayland) return static_cast<uint32_t>(std::max(1, wayland::output_scale()));
    return x11::suggested_scale();
}

// X11 and Wayland offer only their current mode, and switching to it
// changes nothing.
void native_change_mode(Backend, const DisplayMode&) {}

#endif

}  // namespace

void select_backend(Backend b) {
    std::lock_guard<std::mutex> lock(choice_mutex);
    backend = b;
    chosen = true;
    chosen_automatically = false;
    bad_override = false;
}

Backend selected_backend() { return resolve(); }

void forget_backend_choice() {
    std::lock_guard<std::mutex> lock(choice_mutex);
    chosen = chosen_automatically = bad_override = false;
}

std::unique_ptr<Window> open_window(std::string& error) {
    const Backend b = resolve();
    if (b == Backend::headless) return std::make_unique<headless::HeadlessWindow>();
    return open_native_window(b, error);
}

FrameExtents frame_extents() {
    const Backend b = resolve();
    return b == Backend::headless ? headless::headless_frame_extents() : native_frame_extents(b);
}

WindowLimits window_limits() {
    const Backend b = resolve();
    return b == Backend::headless ? headless::window_limits : native_window_limits(b);
}

bool current_mode(DisplayMode& mode) {
    const Backend b = resolve();
    return b == Backend::headless ? headless::headless_current_mode(mode) : native_current_mode(b, mode);
}

bool enumerate_mode(uint32_t index, DisplayMode& mode) {
    const Backend b = resolve();
    return b == Backend::headless ? headless::headless_enumerate_mode(index, mode)
                                  : native_enumerate_mode(b, index, mode);
}

uint32_t suggested_scale() {
    const Backend b = resolve();
    return b == Backend::headless ? headless::headless_suggested_scale() : native_suggested_scale(b);
}

void change_mode(const DisplayMode& mode) {
    const Backend b = resolve();
    if (b == Backend::headless)
        headless::headless_change_mode(mode);
    else
        native_change_mode(b, mode);
}

}  // namespace tavik_library::platform
