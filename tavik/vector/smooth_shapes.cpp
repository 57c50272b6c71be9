// The draw_smooth_... members: outlines built by vector/outline.cpp, filled
// by the exact-area rasterizer, coverage blended into slice 0 of the image.
#include <algorithm>
#include <cmath>

#include "tavik/image/image.h"
#include "tavik/report/exception.h"
#include "tavik/vector/blend_coverage_p.h"
#include "tavik/vector/coverage_p.h"
#include "tavik/vector/outline_p.h"

namespace tavik_library {

namespace {

using detail::Contours;
using detail::Vec2;

// Throws on a null colour, naming the public member the user called. The draw members run this
// check before anything else, so a null colour is reported even when nothing would be drawn, as
// with zero opacity or an image without data.
template <typename T>
void check_color(const T* color, const char* member) {
    if (color == nullptr) {
        throw TavikArgumentException("Tavik<%s>::%s() : Specified color is (null).", Tavik<T>::type_name(), member);
    }
}

// Fills the contours under `rule` with `color` in every channel of slice 0.
template <typename T>
void fill_contours(Tavik<T>& image, const Contours& contours, TavikFillRule rule, const T* color, float opacity) {
    // From here on only `strength` is used; the raw opacity must not reach the blend, as it may
    // lie outside 0..1.
    const float strength = detail::coverage_opacity(opacity);
    if (image.data == nullptr || image.width == 0 || image.height == 0 || strength <= 0 || contours.empty()) return;
    detail::CoverageRasterizer rasterizer;
    // All contours go into one rasterizer and are blended in a single pass, so overlapping pieces
    // of a stroke count once. Filled one by one at opacity 0.5, a colour of 200 over 0 would give
    // 100, but 150 where two pieces overlap.
    for (const detail::Contour& c : contours) rasterizer.add_contour(c);
    // Distance in elements from a pixel to the same pixel in the next channel, since channels are
    // stored one after another. Widening the first factor makes the whole product 64-bit. A 640 x
    // 480 x 1 image gives 307200.
    const uint64_t channel_stride = uint64_t{image.width} * image.height * image.depth;
    // The callback gets runs of `n` coverage bytes starting at column `x` of row `y`. It does no
    // bounds check of its own, so it relies on the runs staying within the width and height passed
    // here.
    rasterizer.render(rule, image.width, image.height,
                      [&](int64_t y, int64_t x, const uint8_t* coverage, int64_t n) {
                          // Address in slice 0 of channel 0: with width 16, row 2 and column 5 it
                          // is element 2 * 16 + 5 = 37.
                          T* row = image.data + uint64_t(y) * image.width + uint64_t(x);
                          // The same coverage run serves every channel, and `color` must hold at
                          // least `channels` values.
                          for (uint32_t k = 0; k < image.channels; ++k, row += channel_stride) {
                              detail::blend_coverage_run(row, coverage, n, color[k], strength);
                          }
                      });
}

// With a count of 0 `points` is never read, so null is accepted then and the result is empty.
std::vector<Vec2> to_vec2(const TavikPoint* points, size_t count) {
    std::vector<Vec2> out(count);
    for (size_t i = 0; i < count; ++i) out[i] = {points[i].x, points[i].y};
    return out;
}

}  // namespace

// The draw members share one path: check the arguments, build contours, fill them, and return the
// image so that calls can be chained. Arguments are checked before any pixel is written, so a call
// refused for a null pointer leaves the image unchanged.
template <typename T>
Tavik<T>& Tavik<T>::draw_smooth_line(float x0, float y0, float x1, float y1, const T* color, float opacity,
                                     const TavikStroke& stroke) {
    check_color(color, "draw_smooth_line");
    Contours contours;
    detail::append_stroke(contours, {{x0, y0}, {x1, y1}}, false, stroke);
    fill_contours(*this, contours, TavikFillRule::non_zero, color, opacity);
    return *this;
}

template <typename T>
Tavik<T>& Tavik<T>::draw_smooth_polyline(const TavikPoint* points, uint32_t count, const T* color, float opacity,
                                         const TavikStroke& stroke, bool closed) {
    check_color(color, "draw_smooth_polyline");
    // Null with a count of 0 is let through as an empty polyline.
    if (points == nullptr && count > 0) {
        throw TavikArgumentException("Tavik<%s>::draw_smooth_polyline() : Specified points are (null).", type_name());
    }
    Contours contours;
    detail::append_stroke(contours, to_vec2(points, count), closed, stroke);
    // The stroke's pieces overlap at the joins, so the non-zero rule is needed: even-odd would
    // leave gaps where two pieces cover the same point.
    fill_contours(*this, contours, TavikFillRule::non_zero, color, opacity);
    return *this;
}

template <typename T>
Tavik<T>& Tavik<T>::draw_smooth_polygon(const TavikPoint* points, uint32_t count, const T* color, float opacity,
                                        TavikFillRule rule) {
    // A single contour is the general case with a size array of one element, here the parameter
    // itself, which outlives the call. The null checks happen in the other overload.
    return draw_smooth_polygon(points, &count, 1, color, opacity, rule);
}

template <typename T>
Tavik<T>& Tavik<T>::draw_smooth_polygon(const TavikPoint* points, const uint32_t* contour_sizes, uint32_t contours,
                                        const T* color, float opacity, TavikFillRule rule) {
    check_color(color, "draw_smooth_polygon");
    if (contour_sizes == nullptr && contours > 0) {
        throw TavikArgumentException("Tavik<%s>::draw_smooth_polygon() : Specified contour sizes are (null).",
                                     type_name());
    }
    // Summed in 64 bits so that large sizes cannot wrap to 0 and slip past the null check: two
    // contours of 2^31 points would add up to 0 in 32 bits.
    uint64_t total = 0;
    for (uint32_t i = 0; i < contours; ++i) total += contour_sizes[i];
    if (points == nullptr && total > 0) {
        throw TavikArgumentException("Tavik<%s>::draw_smooth_polygon() : Specified points are (null).", type_name());
    }
    Contours outline;
    // Index of the current contour's first point. Sizes {4, 3} take points 0 to 3, then 4 to 6.
    size_t first = 0;
    for (uint32_t i = 0; i < contours; ++i) {
        outline.push_back(to_vec2(points + first, contour_sizes[i]));
        first += contour_sizes[i];
    }
    // The contours keep the caller's orientation. Under the non-zero rule an inner contour is a
    // hole only if it winds against the outer one; under even-odd the direction does not matter.
    fill_contours(*this, outline, rule, color, opacity);
    return *this;
}

template <typename T>
Tavik<T>& Tavik<T>::draw_smooth_ellipse(float cx, float cy, float r1, float r2, float angle, const T* color,
                                        float opacity) {
    check_color(color, "draw_smooth_ellipse");
    Contours contours;
    detail::append_ellipse(contours, cx, cy, r1, r2, angle);
    fill_contours(*this, contours, TavikFillRule::non_zero, color, opacity);
    return *this;
}

template <typename T>
Tavik<T>& Tavik<T>::draw_smooth_ellipse_outline(float cx, float cy, float r1, float r2, float angle, float width,
                                                const T* color, float opacity) {
    check_color(color, "draw_smooth_ellipse_outline");
    Contours contours;
    detail::append_ellipse_outline(contours, cx, cy, r1, r2, angle, width);
    // The reversed inner contour cancels the outer one: the winding is 1 in the ring and 1 - 1 = 0
    // inside, which stays unpainted.
    fill_contours(*this, contours, TavikFillRule::non_zero, color, opacity);
    return *this;
}

template <typename T>
Tavik<T>& Tavik<T>::draw_smooth_circle(float cx, float cy, float r, const T* color, float opacity) {
    check_color(color, "draw_smooth_circle");
    Contours contours;
    // With equal radii the angle has no effect, so 0 will do.
    detail::append_ellipse(contours, cx, cy, r, r, 0);
    fill_contours(*this, contours, TavikFillRule::non_zero, color, opacity);
    return *this;
}

template <typename T>
Tavik<T>& Tavik<T>::draw_smooth_circle_outline(float cx, float cy, float r, float width, const T* color,
                                               float opacity) {
    check_color(color, "draw_smooth_circle_outline");
    Contours contours;
    // The width straddles the radius: r = 10 and width = 2 paint from radius 9 to 11.
    detail::append_ellipse_outline(contours, cx, cy, r, r, 0, width);
    fill_contours(*this, contours, TavikFillRule::non_zero, color, opacity);
    return *this;
}

template <typename T>
Tavik<T>& Tavik<T>::draw_smooth_rounded_rectangle(float x0, float y0, float x1, float y1, float radius,
                                                  const T* color, float opacity) {
    check_color(color, "draw_smooth_rounded_rectangle");
    Contours contours;
    // The coordinates are edges, not pixel indices: x0 = 0 and x1 = 4 fill columns 0 to 3 fully,
    // while 0.5 and 4.5 cover columns 0 and 4 by half.
    detail::append_rounded_rectangle(contours, x0, y0, x1, y1, radius);
    fill_contours(*this, contours, TavikFillRule::non_zero, color, opacity);
    return *this;
}

template <typename T>
Tavik<T>& Tavik<T>::draw_smooth_rounded_rectangle_outline(float x0, float y0, float x1, float y1, float radius,
                                                          float width, const T* color, float opacity) {
    check_color(color, "draw_smooth_rounded_rectangle_outline");
    Contours contours;
    detail::append_rounded_rectangle_outline(contours, x0, y0, x1, y1, radius, width);
    fill_contours(*this, contours, TavikFillRule::non_zero, color, opacity);
    return *this;
}

// The templates are defined in a source file, so other sources can link only to what is
// instantiated here. A new or changed draw member needs its exact signature in this list, or its
// callers fail to link.
#define TAVIK_SMOOTH_SHAPES(T)                                                                                    \
    template Tavik<T>& Tavik<T>::draw_smooth_line(float, float, float, float, const T*, float, const TavikStroke&);  \
    template Tavik<T>& Tavik<T>::draw_smooth_polyline(const TavikPoint*, uint32_t, const T*, float,                 \
                                                      const TavikStroke&, bool);                                  \
    template Tavik<T>& Tavik<T>::draw_smooth_polygon(const TavikPoint*, uint32_t, const T*, float, TavikFillRule);  \
    template Tavik<T>& Tavik<T>::draw_smooth_polygon(const TavikPoint*, const uint32_t*, uint32_t, const T*, float, \
                                                     TavikFillRule);                                              \
    template Tavik<T>& Tavik<T>::draw_smooth_ellipse(float, float, float, float, float, const T*, float);          \
    template Tavik<T>& Tavik<T>::draw_smooth_ellipse_outline(float, float, float, float, float, float, const T*,   \
                                                             float);                                              \
    template Tavik<T>& Tavik<T>::draw_smooth_circle(float, float, float, const T*, float);                         \
    template Tavik<T>& Tavik<T>::draw_smooth_circle_outline(float, float, float, float, const T*, float);          \
    template Tavik<T>& Tavik<T>::draw_smooth_rounded_rectangle(float, float, float, float, float, const T*, float); \
    template Tavik<T>& Tavik<T>::draw_smooth_rounded_rectangle_outline(float, float, float, float, float, float,   \
                                                                       const T*, float);

// One line per supported element type; a further type needs its own line here.
TAVIK_SMOOTH_SHAPES(unsigned char)
TAVIK_SMOOTH_SHAPES(int)
TAVIK_SMOOTH_SHAPES(float)
TAVIK_SMOOTH_SHAPES(double)

}  // namespace tavik_library
