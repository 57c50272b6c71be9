// A display's windows on the headless screen, to play the user on them and
// read back what they show.
#pragma once

/// \file
/// A display's windows on the headless screen, to play the user on them and read back what they show.

#include "tavik/display/display.h"
#include "tavik/display/platform/headless/headless.h"

namespace tavik_library::platform::headless {

/// The window of a display; null when it has none or it is another backend's.
HeadlessWindow* window_of(const TavikDisplay& display);
/// The full-screen backdrop of a display; null when it has none or it is
/// another backend's.
HeadlessWindow* backdrop_of(const TavikDisplay& display);

}  // namespace tavik_library::platform::headless
