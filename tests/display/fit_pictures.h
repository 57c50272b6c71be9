// The picture and the expected window of the fit-to-window tests.
#pragma once

#include <cstdint>
#include <vector>

#include "tavik/display/display.h"

namespace tavik_test {

using namespace tavik_library;

// A 7 x 5 picture whose pixels all differ.
inline Tavik<unsigned char> fit_picture() {
    Tavik<unsigned char> image(7, 5, 1, 3);
    for (uint32_t i = 0; i < image.size(); ++i) image.data[i] = static_cast<unsigned char>(i * 7 + 20);
    return image;
}

// What a window of W x H shows of `display` fitted at a whole `factor`,
// placed at (x0, y0): blocks, black around them.
inline std::vector<uint32_t> fitted_blocks(const TavikDisplay& display, uint32_t W, uint32_t H, uint32_t factor, uint32_t x0,
                                    uint32_t y0) {
    std::vector<uint32_t> pixels(size_t{W} * H, 0);
    for (uint32_t y = 0; y < display.height * factor; ++y)
        for (uint32_t x = 0; x < display.width * factor; ++x)
            pixels[(y0 + y) * W + x0 + x] = display.buffer[(y / factor) * display.width + x / factor];
    return pixels;
}

}  // namespace tavik_test
