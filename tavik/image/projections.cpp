// The three orthogonal slices of a volume through one point, in one image.
#include "tavik/image/image.h"

namespace tavik_library {

template <typename T>
Tavik<T> Tavik<T>::get_projections(uint32_t x0, uint32_t y0, uint32_t z0) const
    requires detail::only_for_pixel_types<T, unsigned char>
{
    if (is_empty()) return {};
    x0 = x0 < width ? x0 : width - 1;
    y0 = y0 < height ? y0 : height - 1;
    z0 = z0 < depth ? z0 : depth - 1;
    // XY slice top left, ZY slice to its right, XZ slice below; the D x D
    // corner keeps the image's first value.
    Tavik result(width + depth, height + depth, 1, channels, data[0]);
    for (uint32_t c = 0; c < channels; ++c) {
        for (uint32_t y = 0; y < height; ++y) {
            for (uint32_t x = 0; x < width; ++x) result.data[result.offset(x, y, 0, c)] = data[offset(x, y, z0, c)];
            for (uint32_t z = 0; z < depth; ++z)
                result.data[result.offset(width + z, y, 0, c)] = data[offset(x0, y, z, c)];
        }
        for (uint32_t z = 0; z < depth; ++z)
            for (uint32_t x = 0; x < width; ++x)
                result.data[result.offset(x, height + z, 0, c)] = data[offset(x, y0, z, c)];
    }
    return result;
}

// Only unsigned char images have this member.
template Tavik<unsigned char> Tavik<unsigned char>::get_projections(uint32_t, uint32_t, uint32_t) const;

}  // namespace tavik_library
