// The offsets of a framed window's client area inside its outer rectangle.
#pragma once

#include <cstdint>

#include "tavik/display/platform/platform.h"

namespace tavik_library::detail {

struct FrameOffsets {
    int32_t left = 0;             // also taken as the right and bottom frame
    int32_t top = 0;
    int32_t horizontal_growth = 0;
    int32_t vertical_growth = 0;
};

// The frame's growth, split as the display places its windows: the left
// offset is half the horizontal growth, the top offset the rest of the
// vertical growth once a bottom frame as thick as a side is taken off.
inline FrameOffsets frame_offsets() {
    const platform::FrameExtents e = platform::frame_extents();
    FrameOffsets offsets;
    offsets.horizontal_growth = e.left + e.right;
    offsets.vertical_growth = e.top + e.bottom;
    offsets.left = offsets.horizontal_growth / 2;
    offsets.top = offsets.vertical_growth - offsets.left;
    return offsets;
}

}  // namespace tavik_library::detail
