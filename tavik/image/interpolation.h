// The interpolation modes of Tavik<T>::get_resize() and resize().
#pragma once

#include <cstdint>

namespace tavik_library {

/// How get_resize() and resize() compute the new elements. Each name may be
/// given wherever the mode's number is; the numbers 0 to 5 keep their
/// meaning. `area` has no number of its own: a number above 5 still gives an
/// empty result.
enum class TavikInterpolation : uint32_t {
    /// (0) Every source element stays at its own position: enlarging pads
    /// the high side of each axis with 0, shrinking cuts it off.
    crop_or_pad = 0,
    /// (1) The source element at the scaled-down position: samples repeat
    /// or are dropped, none is blended.
    nearest = 1,
    /// (2) The source repeated as tiles from the origin.
    tile = 2,
    /// (3) Linear interpolation along each axis in turn.
    linear = 3,
    /// (4) Each source element placed at its scaled position, the rest 0.
    scatter = 4,
    /// (5) A smoothing cubic B-spline over 4 x 4 samples in x and y, nearest
    /// in z and channel.
    cubic_b_spline = 5,
    /// The mean of the source over the exact area each result element
    /// covers, along every axis that shrinks (a source element partly
    /// covered counts by the part covered); then `linear` along every axis
    /// that grows. Integer pixel types round the mean to the nearest value,
    /// floating ones keep it. The mode for thumbnails: no sample is
    /// dropped, so fine detail does not alias.
    area = 6,
};

}  // namespace tavik_library
