// A test picture for real windows, and the 0xRRGGBB pixels a window shows
// for it, so a screenshot can be compared with what was drawn.
#pragma once

#include <cstdint>
#include <vector>

#include "tavik/image/image.h"

namespace tavik_test {

// Three channels that each vary differently, so a swapped channel or a
// shifted row shows in the comparison.
inline tavik_library::Tavik<unsigned char> pattern(uint32_t w, uint32_t h) {
    tavik_library::Tavik<unsigned char> image(w, h, 1, 3);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            image.data[image.offset(x, y, 0, 0)] = static_cast<unsigned char>(x * 7 + y);
            image.data[image.offset(x, y, 0, 1)] = static_cast<unsigned char>(y * 3);
            image.data[image.offset(x, y, 0, 2)] = static_cast<unsigned char>(x ^ y);
        }
    return image;
}

inline std::vector<uint32_t> expected_pixels(const tavik_library::Tavik<unsigned char>& image) {
    std::vector<uint32_t> pixels;
    const uint32_t plane = image.width * image.height;
    for (uint32_t i = 0; i < plane; ++i)
        pixels.push_back(uint32_t{image.data[i]} << 16 | uint32_t{image.data[plane + i]} << 8 |
                         image.data[2 * plane + i]);
    return pixels;
}

// A window's pixels at a display scale: each of `pixels` (width x height)
// as a scale x scale block.
inline std::vector<uint32_t> blocks(const std::vector<uint32_t>& pixels, uint32_t width, uint32_t height,
                                    uint32_t scale) {
    std::vector<uint32_t> result;
    for (uint32_t y = 0; y < height * scale; ++y)
        for (uint32_t x = 0; x < width * scale; ++x) result.push_back(pixels[(y / scale) * width + x / scale]);
    return result;
}

}  // namespace tavik_test
