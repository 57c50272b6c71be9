// Coordinates and sizes are worked out in 64 bits, where no sum or
// difference of 32-bit values can overflow, then clamped to the range the
// receiving side accepts.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

namespace tavik_library::platform {

template <typename T>
constexpr T clamp_to(int64_t value) {
    return static_cast<T>(std::clamp<int64_t>(value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

// A size the window system takes: at least 1, at most the largest `T`.
template <typename T>
constexpr T clamp_size_to(int64_t value) {
    return static_cast<T>(std::clamp<int64_t>(value, 1, std::numeric_limits<T>::max()));
}

}  // namespace tavik_library::platform
