// The opacity rule of every member that draws with an opacity below 1: a new
// value v lands on an old element t as |opacity| x v + (1 - max(opacity, 0)) x t,
// both weights in single precision, the sum in double precision, truncated
// toward zero and stored as its low 8 bits. Sprites, shapes, text and the
// plasma all blend through these weights. Private to the library.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "tavik/image/pixel_math_p.h"

namespace tavik_library::detail {

struct OpacityWeights {
    float value_weight;  // |opacity|
    float old_weight;    // 1 - max(opacity, 0)

    explicit OpacityWeights(float opacity)
        : value_weight(std::fabs(opacity)), old_weight(1.0f - std::max(opacity, 0.0f)) {}

    uint8_t blend(double value, double old) const {
        return low_8_bits(double{value_weight} * value + double{old_weight} * old);
    }

    // The same blend stored by the rule of pixel type T (stored_as).
    template <typename T>
    T blend_as(double value, double old) const {
        return stored_as<T>(double{value_weight} * value + double{old_weight} * old);
    }

    // True when every blend of a value of at most `largest_value` in
    // magnitude over an 8-bit old value lies strictly within the 32-bit
    // range: there a plain conversion to int32_t truncates as low_8_bits does
    // and loops can run on vectors. Rounding is monotone, so the bound
    // computed here holds for every sum it stands for. False for NaN weights.
    bool blends_fit_in_int32(double largest_value) const {
        return std::fabs(double{value_weight}) * std::fabs(largest_value) + std::fabs(double{old_weight}) * 255 <
               2147483648.0;
    }
};

}  // namespace tavik_library::detail
