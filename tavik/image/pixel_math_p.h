// Arithmetic rules shared by the operations that store computed values into
// 8-bit elements. Private to the library.
#pragma once

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <new>
#include <type_traits>

namespace tavik_library::detail {

// A value truncated toward zero, keeping the low 8 bits of that integer: no
// saturation, 300 becomes 44 and -10 becomes 246. Values too large for a
// 64-bit integer keep the same rule through an exact remainder; NaN and
// infinities, which have no integer part, store 0.
inline uint8_t low_8_bits(double value) {
    if (value > -9.0e18 && value < 9.0e18) {
        return static_cast<uint8_t>(static_cast<uint64_t>(static_cast<int64_t>(value)));
    }
    if (!std::isfinite(value)) return 0;
    return static_cast<uint8_t>(static_cast<int64_t>(std::fmod(value, 256.0)));
}

// A value truncated toward zero to a 32-bit integer, with the same
// safeguards: out-of-range values keep their low 32 bits, NaN gives 0.
inline int32_t truncate_to_int32(double value) {
    if (value > -2147483649.0 && value < 2147483648.0) return static_cast<int32_t>(value);
    if (!std::isfinite(value)) return 0;
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(std::fmod(value, 4294967296.0))));
}

// A computed value stored as an element of pixel type T: unsigned char and
// int keep the low 8 or 32 bits of its truncation toward zero (the rules
// above), float rounds it to single precision, double keeps it.
template <typename T>
T stored_as(double value) {
    if constexpr (std::is_same_v<T, unsigned char>) {
        return low_8_bits(value);
    } else if constexpr (std::is_same_v<T, int>) {
        return truncate_to_int32(value);
    } else {
        return static_cast<T>(value);
    }
}

// Element count of a requested size. A request whose element count or byte
// size does not fit in 32 bits is refused as an allocation failure, so no
// buffer is ever allocated at a wrapped size.
template <typename T>
uint32_t checked_element_count(uint32_t width, uint32_t height, uint32_t depth, uint32_t channels) {
    if (width == 0 || height == 0 || depth == 0 || channels == 0) return 0;
    constexpr uint64_t limit = std::numeric_limits<uint32_t>::max();
    uint64_t count = width;
    for (uint64_t factor : {uint64_t{height}, uint64_t{depth}, uint64_t{channels}}) {
        count *= factor;  // both factors below 2^32 after the check below: no overflow
        if (count > limit) throw std::bad_alloc();
    }
    if (count * sizeof(T) > limit) throw std::bad_alloc();
    return static_cast<uint32_t>(count);
}

}  // namespace tavik_library::detail
