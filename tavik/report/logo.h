// The built-in logo shown by the error dialog.
#pragma once

/// \file
/// The built-in logo shown by the error dialog.

#include "tavik/image/image.h"

namespace tavik_library::tavik {

/// Width of the built-in logo.
inline constexpr unsigned logo_width = 40;
/// Height of the built-in logo.
inline constexpr unsigned logo_height = 38;

/// The built-in logo, a 40 x 38 warning triangle with three channels, shown
/// by the error dialog. Decoded on the first call (once for the whole
/// program, whichever threads ask); each call returns a copy of its own, so
/// callers may change what they get.
Tavik<unsigned char> get_logo();

}  // namespace tavik_library::tavik
