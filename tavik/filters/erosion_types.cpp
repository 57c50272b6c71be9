// Erosion of int, float and double images (filters/erosion.cpp has the
// unsigned char form): the minimum over the neighbourhood the mask selects,
// edges repeated outward. A position whose mask selects nothing gets the
// type's largest value (infinity for float and double), as unsigned char
// gets 255; a NaN is never the minimum.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "tavik/image/image.h"
#include "tavik/report/exception.h"
#include "tavik/threads/parallel_p.h"

namespace tavik_library {

template <typename T>
Tavik<T> Tavik<T>::get_erosion(const Tavik<unsigned char>& mask) const {
    if (is_empty()) return Tavik();
    if (mask.is_empty() || mask.channels != 1) {
        throw TavikArgumentException("Tavik<%s>::get_erosion() : Specified mask (%u,%u,%u,%u,%p) is not a scalar image.",
                                     type_name(), mask.width, mask.height, mask.depth, mask.channels,
                                     static_cast<const void*>(mask.data));
    }
    // The selected offsets, each axis reaching size / 2 back and the rest forward.
    struct Offset {
        int64_t dx, dy, dz;
    };
    std::vector<Offset> offsets;
    const int64_t bx = mask.width / 2, by = mask.height / 2, bz = mask.depth / 2;
    for (uint32_t z = 0; z < mask.depth; ++z)
        for (uint32_t y = 0; y < mask.height; ++y)
            for (uint32_t x = 0; x < mask.width; ++x)
                if (mask.data[mask.offset(x, y, z, 0)] != 0) offsets.push_back({x - bx, y - by, z - bz});
    const T start = std::numeric_limits<T>::has_infinity ? std::numeric_limits<T>::infinity()
                                                         : std::numeric_limits<T>::max();
    Tavik result;
    result.assign(width, height, depth, channels);
    const int64_t w = width, h = height, d = depth;
    const size_t rows = size_t{height} * depth * channels;
    detail::for_each_range(rows, detail::part_count(rows, uint64_t{size()} * std::max<size_t>(offsets.size(), 1)),
                           [&](size_t begin, size_t end) {
        for (size_t r = begin; r < end; ++r) {
            const int64_t y = int64_t(r % height), z = int64_t(r / height % depth);
            const size_t c = r / (size_t{height} * depth);
            const T* const volume = data + c * size_t{width} * height * depth;
            T* const out = result.data + r * width;
            for (int64_t x = 0; x < w; ++x) {
                T smallest = start;
                for (const Offset& o : offsets) {
                    const int64_t sx = std::clamp<int64_t>(x + o.dx, 0, w - 1);
                    const int64_t sy = std::clamp<int64_t>(y + o.dy, 0, h - 1);
                    const int64_t sz = std::clamp<int64_t>(z + o.dz, 0, d - 1);
                    const T v = volume[size_t((sz * h + sy) * w + sx)];
                    if (v < smallest) smallest = v;
                }
                out[x] = smallest;
            }
        }
    });
    return result;
}

template <typename T>
Tavik<T> Tavik<T>::get_erosion(uint32_t n) const {
    Tavik<unsigned char> square;
    if (n > 0) square.assign(n, n, 1, 1, 1);
    return get_erosion(square);
}

#define TAVIK_INSTANTIATE_EROSION(T)                                              \
    template Tavik<T> Tavik<T>::get_erosion(const Tavik<unsigned char>&) const;   \
    template Tavik<T> Tavik<T>::get_erosion(uint32_t) const;
TAVIK_INSTANTIATE_EROSION(int)
TAVIK_INSTANTIATE_EROSION(float)
TAVIK_INSTANTIATE_EROSION(double)

}  // namespace tavik_library
