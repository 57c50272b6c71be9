// The scale an X screen suggests for its pixel density.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>

namespace tavik_library::platform::x11 {

// The Xft.dpi resource of the root window's resource database when it is
// set; else the density of the screen's primary output (or its first lit
// one) from its size in pixels and millimetres through RandR; else the
// core screen's size in millimetres. 1 when none of them says.
uint32_t screen_scale(xcb_connection_t* c, xcb_screen_t* screen);

}  // namespace tavik_library::platform::x11
