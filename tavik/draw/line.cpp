// One-pixel lines with an on/off pattern: clipped to the image, then walked
// with integer steps only.
#include <cstdlib>
#include <utility>

#include "tavik/draw/shape_blend_p.h"
#include "tavik/image/image.h"
#include "tavik/report/exception.h"

namespace tavik_library {

namespace {

struct End {
    int64_t x;
    int64_t y;
};

// Cuts the segment at u = 0 and u = extent, u being the coordinate `along`
// picks, and interpolates the other with divisions truncating toward zero;
// the far end, interpolated at u = extent, is placed at extent - 1.
// Returns false when the segment misses 0 .. extent - 1 altogether.
bool clip_axis(End& p, End& q, int64_t End::*along, int64_t End::*across, int64_t extent) {
    if (p.*along > q.*along) std::swap(p, q);
    if (q.*along < 0 || p.*along >= extent) return false;
    if (p.*along < 0) {
        p.*across = p.*across - (q.*across - p.*across) * p.*along / (q.*along - p.*along);
        p.*along = 0;
    }
    if (q.*along >= extent) {
        q.*across = q.*across + (p.*across - q.*across) * (q.*along - extent) / (q.*along - p.*along);
        q.*along = extent - 1;
    }
    return true;
}

}  // namespace

template <typename T>
Tavik<T>& Tavik<T>::draw_line(int x0, int y0, int x1, int y1, const T* color, uint32_t pattern, float opacity) {
    if (is_empty()) return *this;
    if (color == nullptr) {
        throw TavikArgumentException("Tavik<%s>::draw_line() : Specified color is (null)", type_name());
    }
    // 64-bit coordinates: the interpolation products of 32-bit ends fit.
    End p{x0, y0}, q{x1, y1};
    if (!clip_axis(p, q, &End::x, &End::y, width) || !clip_axis(p, q, &End::y, &End::x, height)) return *this;

    // A 45-degree line is not steep. The walk runs along the major axis
    // toward larger coordinates, which fixes where the pattern starts.
    const bool steep = q.y - p.y > std::llabs(q.x - p.x);
    if (!steep && p.x > q.x) std::swap(p, q);
    const int64_t major = steep ? q.y - p.y : q.x - p.x;
    const int64_t minor = std::llabs(steep ? q.x - p.x : q.y - p.y);
    const int64_t row = width;
    const int64_t major_step = steep ? row : 1;
    const int64_t minor_step = steep ? (q.x < p.x ? -1 : 1) : (q.y < p.y ? -row : row);

    const detail::ShapeOpacity weights(opacity);
    const uint64_t channel_stride = uint64_t{width} * height * depth;
    for (uint32_t k = 0; k < channels; ++k) {
        T* const plane = data + k * channel_stride;
        int64_t at = p.y * row + p.x, error = 0;
        for (int64_t i = 0; i <= major; ++i) {
            if (pattern & (1u << (i & 31))) {
                plane[at] = opacity >= 1 ? color[k] : weights.blend_as<T>(double(color[k]), double(plane[at]));
            }
            // The position after the last pixel is computed but never used.
            error += minor;
            at += major_step;
            if (2 * error >= major) {
                at += minor_step;
                error -= major;
            }
        }
    }
    return *this;
}

template Tavik<unsigned char>& Tavik<unsigned char>::draw_line(int, int, int, int, const unsigned char*, uint32_t, float);
template Tavik<int>& Tavik<int>::draw_line(int, int, int, int, const int*, uint32_t, float);
template Tavik<float>& Tavik<float>::draw_line(int, int, int, int, const float*, uint32_t, float);
template Tavik<double>& Tavik<double>::draw_line(int, int, int, int, const double*, uint32_t, float);

}  // namespace tavik_library
