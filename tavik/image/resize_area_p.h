// The shrinking half of the area mode of Tavik<T>::get_resize()
// (image/resize_area.cpp), for image/resize.cpp. Private to the library.
#pragma once

#include <cstdint>
#include <vector>

#include "tavik/image/image.h"

namespace tavik_library::detail {

// Area sampling along one axis from `source` to `target` elements. With
// g = gcd(source, target), each target element covers source / g units and
// each source element target / g units of the axis: target i takes from
// source k, for k = first[i] to first[i] + count[i] - 1, the integer weight
// of their overlap, weights[start[i] + j] for k = first[i] + j; its weights
// add up to `denominator` = source / g. An axis that does not shrink (target
// as large as source) maps each element to itself with weight 1.
struct AreaAxis {
    uint32_t denominator = 1;
    std::vector<uint32_t> first, count, start, weights;
    AreaAxis(uint32_t source, uint32_t target);
};

// `source` averaged over the exact area each target element covers, along
// every axis whose target extent is smaller than the source's; the other axes
// keep their source extents. The exact mean of integer elements is rounded
// to the nearest value (a half upward for unsigned char, away from zero for
// int); float and double keep it, each sum formed in double precision.
template <typename T>
Tavik<T> area_shrink(const Tavik<T>& source, uint32_t width, uint32_t height, uint32_t depth, uint32_t channels);

}  // namespace tavik_library::detail
