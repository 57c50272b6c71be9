/*
 * Answers questions about a display's native window by passing them to the overloads that take the
 * window itself, for Windows in one build and for X11 and Wayland in the other. A display without
 * a window is answered here, before its null pointer could be dereferenced.
 */
#include "tavik/display/native_display_p.h"

#ifdef _WIN32
#include "tavik/display/platform/win32/win32.h"
#else
#include "tavik/display/platform/wayland/wayland.h"
#include "tavik/display/platform/x11/x11.h"
#endif

namespace tavik_library::platform {

#ifdef _WIN32

void* win32::window_handle(const TavikDisplay& display) {
    return display.window ? window_handle(*display.window) : nullptr;
}

#else

uint32_t x11::window_id(const TavikDisplay& display) { return display.window ? window_id(*display.window) : 0; }

bool x11::connection_lost(const TavikDisplay& display) {
    // A missing window counts as a lost connection, so the answer is true where the neighbouring
    // queries give 0, false or an empty list.
    return !display.window || connection_lost(*display.window);
}

bool x11::presents_through_shared_memory(const TavikDisplay& display) {
    return display.window && presents_through_shared_memory(*display.window);
}

std::vector<int> x11::shared_memory_segments(const TavikDisplay& display) {
    return display.window ? shared_memory_segments(*display.window) : std::vector<int>{};
}

bool wayland::is_wayland(const TavikDisplay& display) { return display.window && is_wayland(*display.window); }

bool wayland::connection_lost(const TavikDisplay& display) {
    return !display.window || connection_lost(*display.window);
}

int32_t wayland::buffer_scale(const TavikDisplay& display) {
    return display.window ? buffer_scale(*display.window) : 0;
}

#endif

}  // namespace tavik_library::platform
