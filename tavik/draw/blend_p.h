// Blending rows of 8-bit sprite values over an image with one opacity.
// Private to the library.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tavik/draw/opacity_p.h"

namespace tavik_library::detail {

// Blends rows of 8-bit sprite values over 8-bit target values with one pair
// of weights, choosing once the fastest form that gives the exact result.
class ByteRowBlender {
public:
    explicit ByteRowBlender(const OpacityWeights& weights);
    // target[i] = blend of sprite[i] over target[i], for n elements.
    void blend(uint8_t* target, const uint8_t* sprite, size_t n) const;

    // Weights that are integers over a common power of two: weight =
    // (high x 2^low_bits + low) / 2^(low_bits + high_shift), with high and
    // low below 2^15 so that every product stays in 32 bits.
    struct FixedPoint {
        int32_t sprite_high, target_high, sprite_low, target_low;
        int low_bits, high_shift;
    };

private:
    enum class Form { fixed_point, double_in_int32, double_any };
    OpacityWeights weights_;
    FixedPoint fixed_{};
    Form form_;
};

// Whether every one of the n values is 0 or 1.
bool is_binary(const uint8_t* values, size_t n);
// target[i] = sprite[i] where mask[i] is not 0, for n elements.
void select_bytes(uint8_t* target, const uint8_t* sprite, const uint8_t* mask, size_t n);

}  // namespace tavik_library::detail
