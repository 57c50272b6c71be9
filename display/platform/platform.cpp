// Chooses the backend behind the platform layer's free functions.
//
// A program may choose with select_backend() before its first display; else
// TAVIK_PLATFORM (wayland, x11 or headless) chooses; else Wayland when
// WAYLAND_DISPLAY names a compositor that accepts a connection, X11
// otherwise. The automatic choice is made once, when first needed.
#include "display/platform/platform.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "display/platform/headless/headless.h"
#include "display/platform/headless/headless_screen_p.h"
#include "display/platform/wayland/connection_p.h"
#include "display/platform/wayland/wayland_p.h"
#include "display/platform/x11/x11_p.h"

namespace tavik_library::platform {

namespace {

std::mutex choice_mutex;
bool chosen = false;           // by the program or, once made, automatically
bool chosen_automatically = false;  // neither the program nor TAVIK_PLATFORM chose
bool bad_override = false;     // TAVIK_PLATFORM names no backend
std::atomic<Backend> backend{Backend::x11};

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
    switch (resolve()) {
    case Backend::headless:
        return std::make_unique<headless::HeadlessWindow>();
    case Backend::wayland:
        return wayland::open_window(error);
    default:
        break;
    }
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

FrameExtents frame_extents() {
    switch (resolve()) {
    case Backend::headless: return headless::headless_frame_extents();
    case Backend::wayland: return wayland::frame_extents();
    default: return x11::frame_extents();
    }
}

bool current_mode(DisplayMode& mode) {
    switch (resolve()) {
    case Backend::headless: return headless::headless_current_mode(mode);
    case Backend::wayland: return wayland::current_mode(mode);
    default: return x11::current_mode(mode);
    }
}

bool enumerate_mode(uint32_t index, DisplayMode& mode) {
    switch (resolve()) {
    case Backend::headless: return headless::headless_enumerate_mode(index, mode);
    case Backend::wayland: return wayland::enumerate_mode(index, mode);
    default: return x11::enumerate_mode(index, mode);
    }
}

uint32_t suggested_scale() {
    switch (resolve()) {
    case Backend::headless: return headless::headless_suggested_scale();
    // The outputs' own scale: the compositor draws a window's buffer one
    // pixel per screen pixel there, so the display's scale makes up the size.
    case Backend::wayland: return static_cast<uint32_t>(std::max(1, wayland::output_scale()));
    default: return x11::suggested_scale();
    }
}

void change_mode(const DisplayMode& mode) {
    if (resolve() == Backend::headless) headless::headless_change_mode(mode);
    // X11 and Wayland offer only their current mode, and switching to it
    // changes nothing.
}

}  // namespace tavik_library::platform
