// Connections to the X server: opening one from any thread, and the one
// connection that the screen queries share.
#pragma once

#include <xcb/xcb.h>

#include <functional>

namespace tavik_library::platform::x11 {

// A connection to the X server named by DISPLAY, and its screen; null when
// none can be opened. Safe to call from several threads at once.
xcb_connection_t* connect(xcb_screen_t** screen);

// Runs `query` on the connection the screen queries share, with the screen
// and its root window's current size; false, without running it, when no X
// server answers. One query runs at a time. The connection is opened on the
// first query and again when DISPLAY names another server or the server it
// reached has gone.
bool query_screen(const std::function<void(xcb_connection_t*, xcb_screen_t*, uint32_t width, uint32_t height)>& query);

}  // namespace tavik_library::platform::x11
