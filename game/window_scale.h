// How large the game's window is on a given screen.
#pragma once

#include <cstdint>

namespace tavik_kolvex {

// The largest whole scale s at which frame_height x s takes at most 60 % of
// the screen's height, but at least the screen's suggested scale; from 1 to 8.
// 1 on screens 768 and 1080 pixels high, 2 on 1440, 3 on 2160 (for 360).
uint32_t fitting_scale(uint32_t screen_height, uint32_t frame_height, uint32_t suggested_scale);

// Where a window of `window_extent` pixels starts along a screen axis of
// `screen_extent`: centred where it fits, else at 0, so that its top-left
// corner (and the title bar a window manager puts there) stays on the screen.
int window_origin(uint32_t screen_extent, uint32_t window_extent);

}  // namespace tavik_kolvex
