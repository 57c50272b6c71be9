// Blending a colour by 8-bit coverage and an opacity, shared by the
// anti-aliased shapes and the shaped text. Private to the library.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>

namespace tavik_library::detail {

// old + (value - old) x weight, rounded to the nearest integer for integer
// pixel types.
template <typename T>
T blend_toward(T old, T value, float weight) {
    if constexpr (std::is_floating_point_v<T>) {
        return T(old + (value - old) * T(weight));
    } else {
        const double mixed = double(old) + (double(value) - double(old)) * double(weight);
        return T(std::floor(mixed + 0.5));
    }
}

// The opacity of the coverage-blending members: clamped to 0..1, NaN as 0.
inline float coverage_opacity(float opacity) { return std::isnan(opacity) ? 0.0f : std::clamp(opacity, 0.0f, 1.0f); }

// Blends `value` into n elements by coverage[i] / 255 x strength; a whole
// coverage at full strength writes the value as it is.
template <typename T>
void blend_coverage_run(T* elements, const uint8_t* coverage, int64_t n, T value, float strength) {
    if constexpr (std::is_same_v<T, unsigned char>) {
        if (strength >= 1) {
            // old + (value - old) x c / 255 rounded, in integers: the exact
            // quotient is never halfway between two integers (255 is odd),
            // so (old x (255 - c) + value x c + 127) / 255, floored, rounds
            // as the floating-point form does. All of it fits 16 bits, and
            // x / 255 = (x + 1 + (x >> 8)) >> 8 there, so the loop runs on
            // vectors.
            for (int64_t i = 0; i < n; ++i) {
                const uint16_t c = coverage[i];
                const uint16_t x = uint16_t(elements[i] * (255 - c) + value * c + 127);
                elements[i] = static_cast<unsigned char>((x + 1 + (x >> 8)) >> 8);
            }
            return;
        }
    }
    const float scale = strength / 255.0f;
    for (int64_t i = 0; i < n; ++i) {
        if (coverage[i] == 0) continue;
        if (coverage[i] == 255 && strength >= 1) {
            elements[i] = value;
        } else {
            elements[i] = blend_toward(elements[i], value, float(coverage[i]) * scale);
        }
    }
}

}  // namespace tavik_library::detail
