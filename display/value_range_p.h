// Smallest and largest element of an 8-bit image, over all its channels.
#pragma once

#include <cstdint>

#include "image/image.h"

namespace tavik_library::detail {

struct ValueRange {
    double min = 0;
    double max = 0;
};

inline ValueRange value_range(const Tavik<unsigned char>& image) {
    const uint32_t count = image.size();
    uint8_t low = 255, high = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t v = image.data[i];
        low = v < low ? v : low;
        high = v > high ? v : high;
    }
    return {static_cast<double>(low), static_cast<double>(high)};
}

}  // namespace tavik_library::detail
