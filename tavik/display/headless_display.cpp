/*
 * Finds the headless window behind a display's window or backdrop, testing the pointer first so
 * that an absent one gives null.
 */
#include "tavik/display/headless_display.h"

namespace tavik_library::platform::headless {

HeadlessWindow* window_of(const TavikDisplay& display) {
    return display.window ? headless_window(*display.window) : nullptr;
}

HeadlessWindow* backdrop_of(const TavikDisplay& display) {
    return display.background_window ? headless_window(*display.background_window) : nullptr;
}

}  // namespace tavik_library::platform::headless
