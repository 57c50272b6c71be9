#include "game/window_scale.h"

#include <algorithm>

namespace tavik_kolvex {

uint32_t fitting_scale(uint32_t screen_height, uint32_t frame_height, uint32_t suggested_scale) {
    // s x frame_height <= 0.6 x screen_height, in integers: 5 s f <= 3 h.
    const uint64_t fits = frame_height == 0 ? 1 : uint64_t{screen_height} * 3 / (uint64_t{frame_height} * 5);
    return static_cast<uint32_t>(std::clamp<uint64_t>(std::max<uint64_t>(fits, suggested_scale), 1, 8));
}

int window_origin(uint32_t screen_extent, uint32_t window_extent) {
    return window_extent >= screen_extent ? 0 : static_cast<int>((screen_extent - window_extent) / 2);
}

}  // namespace tavik_kolvex
