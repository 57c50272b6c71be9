// Reading a test image's elements as a plain list, and making images of
// reproducible random values, for comparing results element by element.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "image/image.h"

namespace tavik_test {

// Every element in linear order; nothing for an empty image.
inline std::vector<unsigned char> values_of(const tavik_library::Tavik<unsigned char>& image) {
    return image.is_empty() ? std::vector<unsigned char>{}
                            : std::vector<unsigned char>(image.data, image.data + image.size());
}

// The same seed gives the same image on every platform.
inline tavik_library::Tavik<unsigned char> random_image(uint32_t width, uint32_t height, uint32_t depth,
                                                        uint32_t channels, unsigned seed) {
    std::minstd_rand generator(seed);
    tavik_library::Tavik<unsigned char> image(width, height, depth, channels);
    for (uint32_t i = 0; i < image.size(); ++i) image.data[i] = uint8_t(generator() >> 7);
    return image;
}

}  // namespace tavik_test
