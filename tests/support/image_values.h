// Making test images from lists of values, reading their elements back as
// plain lists, and making images of reproducible random values, for
// comparing results element by element.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "tavik/image/image.h"

namespace tavik_test {

// Every element in linear order; nothing for an empty image.
template <typename T>
std::vector<T> values_of(const tavik_library::Tavik<T>& image) {
    return image.is_empty() ? std::vector<T>{} : std::vector<T>(image.data, image.data + image.size());
}

// An image of the given size holding `values` in linear order (x fastest,
// then y, z and channel); elements beyond the list are 0.
inline tavik_library::Tavik<unsigned char> image_of(uint32_t width, uint32_t height, uint32_t depth,
                                                    uint32_t channels, const std::vector<unsigned char>& values) {
    tavik_library::Tavik<unsigned char> image(width, height, depth, channels, 0);
    std::copy_n(values.begin(), std::min<size_t>(values.size(), image.size()), image.data);
    return image;
}

// A single row of one channel holding `values`.
inline tavik_library::Tavik<unsigned char> row_of(const std::vector<unsigned char>& values) {
    return image_of(uint32_t(values.size()), 1, 1, 1, values);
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
