// Shapes blend one colour value into runs of elements with the opacity rule
// of draw/opacity_p.h. Private to the library.
#pragma once

#include <cstdint>

#include "tavik/draw/opacity_p.h"

namespace tavik_library::detail {

struct ShapeOpacity : OpacityWeights {
    using OpacityWeights::OpacityWeights;

    // Blends one value into n consecutive elements. With weights that keep
    // every sum within the 32-bit range (any opacity of moderate size) the
    // truncation is a plain conversion, and the loop runs on vectors.
    void blend_run(uint8_t* elements, uint64_t n, uint8_t value) const {
        const double weighted_value = double{value_weight} * value;
        const double weight = old_weight;
        if (blends_fit_in_int32(value)) {
            for (uint64_t i = 0; i < n; ++i) {
                elements[i] = static_cast<uint8_t>(static_cast<int32_t>(weighted_value + weight * elements[i]));
            }
            return;
        }
        for (uint64_t i = 0; i < n; ++i) elements[i] = low_8_bits(weighted_value + weight * elements[i]);
    }

    // The same for the wider pixel types, each blend stored by their rule.
    template <typename T>
    void blend_run(T* elements, uint64_t n, T value) const {
        const double weighted_value = double{value_weight} * double(value);
        const double weight = old_weight;
        for (uint64_t i = 0; i < n; ++i) elements[i] = stored_as<T>(weighted_value + weight * double(elements[i]));
    }
};

}  // namespace tavik_library::detail
