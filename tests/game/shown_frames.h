// The frames the game draws, as a window shows them.
#pragma once

#include <cstdint>
#include <vector>

#include "game/frame_loop.h"

namespace tavik_test {

using tavik_kolvex::GameState;
using tavik_kolvex::Tavik;

// One 0x00RRGGBB pixel per pixel of a three-channel picture, rows top down.
inline std::vector<uint32_t> shown(const Tavik<unsigned char>& frame) {
    std::vector<uint32_t> pixels(frame.width * frame.height);
    for (uint32_t y = 0; y < frame.height; ++y) {
        for (uint32_t x = 0; x < frame.width; ++x) {
            pixels[y * frame.width + x] = uint32_t{frame.data[frame.offset(x, y, 0, 0)]} << 16 |
                                          uint32_t{frame.data[frame.offset(x, y, 0, 1)]} << 8 |
                                          frame.data[frame.offset(x, y, 0, 2)];
        }
    }
    return pixels;
}

inline Tavik<unsigned char> pause_frame(const GameState& state) {
    Tavik<unsigned char> frame;
    tavik_kolvex::draw_pause_frame(state, frame);
    return frame;
}

inline Tavik<unsigned char> playing_frame(const GameState& state) {
    Tavik<unsigned char> frame;
    tavik_kolvex::draw_playing_frame(state, frame);
    return frame;
}

}  // namespace tavik_test
