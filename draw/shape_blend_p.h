// The opacity rule of the shape and texture members: a drawn value v lands on
// an old element t with the weights |opacity| and 1 - max(opacity, 0), both in
// single precision, summed in double precision, truncated, low 8 bits kept.
// Private to the library.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "image/pixel_math_p.h"

namespace tavik_library::detail {

struct ShapeOpacity {
    float value_weight;
    float target_weight;

    explicit ShapeOpacity(float opacity)
        : value_weight(std::fabs(opacity)), target_weight(1.0f - std::max(opacity, 0.0f)) {}

    uint8_t blend(double value, double old) const {
        return low_8_bits(double{value_weight} * value + double{target_weight} * old);
    }

    // Blends one value into n consecutive elements. With weights that keep
    // every sum within the 32-bit range (any opacity of moderate size) the
    // truncation is a plain conversion, and the loop runs on vectors.
    void blend_run(uint8_t* elements, uint64_t n, uint8_t value) const {
        const double weighted_value = double{value_weight} * value;
        const double weight = target_weight;
        if (std::fabs(weighted_value) + std::fabs(weight) * 255 < 2147483647.0) {
            for (uint64_t i = 0; i < n; ++i) {
                elements[i] = static_cast<uint8_t>(static_cast<int32_t>(weighted_value + weight * elements[i]));
            }
            return;
        }
        for (uint64_t i = 0; i < n; ++i) elements[i] = low_8_bits(weighted_value + weight * elements[i]);
    }
};

}  // namespace tavik_library::detail
