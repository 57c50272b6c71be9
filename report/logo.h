// The built-in logo: a 40 x 38 warning triangle with three channels, shown
// by the error dialog.
//
// get_logo() decodes the built-in run-length data on its first call (once for
// the whole program, whichever threads ask) and returns a separate copy each
// time, so callers may change what they get.
#pragma once

#include "image/image.h"

namespace tavik_library::tavik {

inline constexpr unsigned logo_width = 40;
inline constexpr unsigned logo_height = 38;

Tavik<unsigned char> get_logo();

}  // namespace tavik_library::tavik
