// TavikStats: minimum, maximum, mean and variance of an image.
#pragma once

/// \file
/// TavikStats: minimum, maximum, mean and variance of an image.

#include <cstdint>

#include "tavik/image/image.h"

namespace tavik_library {

/// Minimum, maximum, mean and variance of an image, with the positions of
/// the extremes, computed in one constructor call.
struct TavikStats {
    double min = 0;   ///< The smallest element.
    double max = 0;   ///< The largest element.
    double mean = 0;  ///< The mean of all elements.
    /// Sample variance (divisor count - 1) when asked for and count > 1, else 0.
    double variance = 0;
    int32_t min_x = 0;       ///< x of the minimum.
    int32_t min_y = 0;       ///< y of the minimum.
    int32_t min_z = 0;       ///< z of the minimum.
    int32_t min_c = 0;       ///< Channel of the minimum.
    int32_t min_extra = -1;  ///< Always -1: images have no fifth axis.
    int32_t max_x = 0;       ///< x of the maximum.
    int32_t max_y = 0;       ///< y of the maximum.
    int32_t max_z = 0;       ///< z of the maximum.
    int32_t max_c = 0;       ///< Channel of the maximum.
    int32_t max_extra = -1;  ///< Always -1: images have no fifth axis.

    /// Computes the figures of `image`, the variance only when
    /// `compute_variance` is set. Throws TavikArgumentException on an empty
    /// image. When an extreme occurs more than once, its position is offset 0
    /// if the first element holds it, else the occurrence with the largest
    /// offset.
    TavikStats(const Tavik<unsigned char>& image, bool compute_variance);
};

}  // namespace tavik_library
