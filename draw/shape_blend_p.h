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

    // Blends one value into n consecutive elements.
    void blend_run(uint8_t* elements, uint64_t n, uint8_t value) const {
        const double weighted_value = double{value_weight} * value;
        for (uint64_t i = 0; i < n; ++i) {
            elements[i] = low_8_bits(weighted_value + double{target_weight} * elements[i]);
        }
    }
};

}  // namespace tavik_library::detail
