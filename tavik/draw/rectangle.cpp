// Axis-aligned boxes: the colour form over every slice and channel, and the
// single-value form over any four-dimensional box.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "tavik/draw/shape_blend_p.h"
#include "tavik/image/image.h"
#include "tavik/report/exception.h"

namespace tavik_library {

namespace {

// The part of [a, b] (either order) that lies inside 0 .. extent - 1.
struct Clipped {
    int64_t first = 0;
    // Zero or negative when the range misses the axis; `first` may then lie outside it and must
    // not be used.
    int64_t count = 0;
};

Clipped clip(int a, int b, uint32_t extent) {
    const int64_t lo = std::min(a, b), hi = std::max(a, b);
    // The full length less what sticks out on either side, in 64 bits because the length of an int
    // range can exceed 32. For a = 5, b = -3 and extent 4 that is 9 - 3 - 2 = 4 from column 0; for
    // 6 to 8 it is 3 + 0 - 5 = -2, a miss.
    const int64_t count = (hi - lo + 1) + std::min<int64_t>(lo, 0) - std::max<int64_t>(0, hi - (int64_t{extent} - 1));
    return {std::max<int64_t>(lo, 0), count};
}

}  // namespace

template <typename T>
Tavik<T>& Tavik<T>::draw_rectangle(int x0, int y0, int z0, int c0, int x1, int y1, int z1, int c1, T value,
                                   float opacity) {
    if (is_empty()) return *this;
    const Clipped x = clip(x0, x1, width), y = clip(y0, y1, height), z = clip(z0, z1, depth),
                  c = clip(c0, c1, channels);
    // Must come before offset() and the unsigned casts below, which rely on each range being
    // non-empty and inside the image.
    if (x.count <= 0 || y.count <= 0 || z.count <= 0 || c.count <= 0) return *this;
    const detail::ShapeOpacity weights(opacity);
    for (int64_t k = c.first; k < c.first + c.count; ++k) {
        for (int64_t s = z.first; s < z.first + z.count; ++s) {
            for (int64_t r = y.first; r < y.first + y.count; ++r) {
                T* row = data + offset(uint32_t(x.first), uint32_t(r), uint32_t(s), uint32_t(k));
                // A NaN opacity fails this test and takes the blending branch.
                if (opacity >= 1) {
                    std::fill_n(row, size_t(x.count), value);
                } else {
                    weights.blend_run(row, uint64_t(x.count), value);
                }
            }
        }
    }
    return *this;
}

template <typename T>
Tavik<T>& Tavik<T>::draw_rectangle(int x0, int y0, int x1, int y1, const T* color, float opacity) {
    // Checked ahead of any emptiness test, so a null colour throws even for an empty image.
    if (color == nullptr) {
        throw TavikArgumentException("Tavik<%s>::draw_rectangle : specified color is (null)", type_name());
    }
    // Corners are ints: slices and channels past the int range cannot be named.
    const int last_slice = depth == 0 ? -1 : int(std::min<uint32_t>(depth - 1, INT32_MAX));
    for (uint32_t k = 0; k < channels && k <= uint32_t(INT32_MAX); ++k) {
        // One call per channel, with c0 = c1 = k, so `color` must hold a value for each channel.
        draw_rectangle(x0, y0, 0, int(k), x1, y1, last_slice, int(k), color[k], opacity);
    }
    return *this;
}

// The template bodies live in this source file, so another pixel type needs its own line below.
#define TAVIK_INSTANTIATE_RECTANGLE(T)                                                                 \
    template Tavik<T>& Tavik<T>::draw_rectangle(int, int, int, int, int, int, int, int, T, float);   \
    template Tavik<T>& Tavik<T>::draw_rectangle(int, int, int, int, const T*, float);
TAVIK_INSTANTIATE_RECTANGLE(unsigned char)
TAVIK_INSTANTIATE_RECTANGLE(int)
TAVIK_INSTANTIATE_RECTANGLE(float)
TAVIK_INSTANTIATE_RECTANGLE(double)

}  // namespace tavik_library
