// Opacity weights and the blend of one sprite value over one target value.
// Private to the library.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "image/pixel_math_p.h"

namespace tavik_library::detail {

// An opacity o gives the sprite the weight |o| and the target 1 - max(o, 0),
// both in single precision. For o in [0, 1] that is the plain blend; for a
// negative o the sprite is added on top of the full target.
struct BlendWeights {
    float sprite;
    float target;

    explicit BlendWeights(float opacity) : sprite(std::fabs(opacity)), target(1.0f - std::max(opacity, 0.0f)) {}

    // Products and sum in double precision, truncated, low 8 bits kept.
    uint8_t blend(double sprite_value, double target_value) const {
        return low_8_bits(double{sprite} * sprite_value + double{target} * target_value);
    }

    // True when every blend of two 8-bit values lies in [0, 2^31): there the
    // conversion to a 32-bit integer is the truncation low_8_bits makes.
    bool fits_in_int32() const {
        const double largest = double{sprite} * 255 + double{target} * 255;
        return sprite >= 0 && target >= 0 && largest < 2147483648.0;
    }
};

// Blends rows of 8-bit sprite values over 8-bit target values with one pair
// of weights, choosing once the fastest form that gives the exact result.
class ByteRowBlender {
public:
    explicit ByteRowBlender(const BlendWeights& weights);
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
    BlendWeights weights_;
    FixedPoint fixed_{};
    Form form_;
};

}  // namespace tavik_library::detail
