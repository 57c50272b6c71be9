// Filled, rotated ellipses, computed row by row in closed form and painted
// span by span.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "tavik/draw/ellipse_direction_p.h"
#include "tavik/draw/shape_blend_p.h"
#include "tavik/image/image.h"
#include "tavik/image/portable_math_p.h"
#include "tavik/report/exception.h"

namespace tavik_library {

namespace {

// The span painter of one draw_ellipse call: constructing it is the preparing
// step (weights, channel stride, colour), each span() call paints one row
// segment of slice 0 in every channel. Its state belongs to the call, so
// ellipses drawn on several threads at once never mix their colours.
template <typename T>
class Scanline {
public:
    Scanline(Tavik<T>& image, const T* color, float opacity)
        : image_(image), weights_(opacity),
          channel_stride_(uint64_t{image.width} * image.height * image.depth), color_(color) {}

    // Columns are clipped to the image; the row must lie inside it.
    void span(int64_t x0, int64_t x1, int64_t y, float opacity) const {
        const int64_t first = std::max<int64_t>(x0, 0);
        const int64_t last = std::min<int64_t>(x1, int64_t{image_.width} - 1);
        if (last < first) return;
        const uint64_t n = uint64_t(last - first + 1);
        T* element = image_.data + uint64_t(first) + uint64_t(y) * image_.width;
        for (uint32_t k = 0; k < image_.channels; ++k, element += channel_stride_) {
            if (opacity >= 1) {
                std::fill_n(element, n, color_[k]);
            } else {
                weights_.blend_run(element, n, color_[k]);
            }
        }
    }

private:
    Tavik<T>& image_;
    detail::ShapeOpacity weights_;
    uint64_t channel_stride_;
    const T* color_;
};

// Rows and columns are clipped to the image after they are computed, so a
// value beyond any image is as good as the exact one: truncation toward zero
// that saturates instead of overflowing. Callers rule NaN out first; it
// would give 0.
constexpr double coordinate_limit = 1099511627776.0;  // 2^40

int64_t truncate_coordinate(double value) {
    if (!(value == value)) return 0;
    return int64_t(std::clamp(value, -coordinate_limit, coordinate_limit));
}

// The geometry of an ellipse whose single-precision quadratic cannot hold it
// (a zero radius on a rotated axis, radii too far apart or too large for
// single precision), in double precision from the radii themselves: with
// syy and sxy the second moments of the ellipse, its half height is
// sqrt(syy) and the chord at row offset dy is centred on x0 + sxy / syy * dy,
// of half width sqrt(r1^2 r2^2 / syy * (1 - dy^2 / syy)). As in the closed
// form, a row sampled outside the ellipse, or crossing a segment of zero
// thickness, still gets the one pixel at the chord's centre.
template <typename T>
void draw_from_moments(const Scanline<T>& scanline, uint32_t height, int x0, int y0, double r1, double r2,
                       double cu, double cv, float opacity) {
    // Written around r2^2 so that a circle's half height is its radius exactly.
    const double syy = r2 * r2 + (r1 * r1 - r2 * r2) * cv * cv;
    const double sxy = (r1 * r1 - r2 * r2) * cu * cv;
    const double det = r1 * r1 * r2 * r2;
    const int64_t ry = truncate_coordinate(std::sqrt(syy));
    const int64_t y_first = std::max<int64_t>(int64_t{y0} - ry, 0);
    const int64_t y_last = std::min<int64_t>(int64_t{y0} + ry, int64_t{height} - 1);
    for (int64_t y = y_first; y <= y_last; ++y) {
        const double dy = float(double(y - y0) + 0.25);
        const double centre = x0 + (syy > 0 ? sxy / syy * dy : 0.0);
        const double half = dy * dy < syy ? std::sqrt(det / syy * (1 - dy * dy / syy)) : 0.0;
        const double left = centre - half, right = centre + half;
        if (std::isnan(left) || std::isnan(right)) continue;
        scanline.span(truncate_coordinate(left), truncate_coordinate(right), y, opacity);
    }
}

}  // namespace

// A unit vector along (ru, rv) for the double-precision path, also when a
// component is infinite or the squares overflow single precision. The length
// is correctly rounded: the system's hypot differs in the last place between
// platforms.
void detail::ellipse_unit_direction(float ru, float rv, double& cu, double& cv) {
    float u = ru, v = rv;
    if (std::isinf(u) || std::isinf(v)) {
        u = std::isinf(u) ? std::copysign(1.0f, u) : 0.0f;
        v = std::isinf(v) ? std::copysign(1.0f, v) : 0.0f;
    }
    const double n = std::isnan(u) || std::isnan(v) ? NAN : detail::correctly_rounded_hypot(u, v);
    if (n > 0) {
        cu = u / n;
        cv = v / n;
    } else {
        cu = 1;
        cv = 0;
    }
}

template <typename T>
Tavik<T>& Tavik<T>::draw_ellipse(int x0, int y0, float r1, float r2, float ru, float rv, const T* color,
                                 float opacity) {
    if (is_empty()) return *this;
    const Scanline<T> scanline(*this, color, opacity);
    if (color == nullptr) {
        throw TavikArgumentException("Tavik<%s>::draw_ellipse : Specified color is (null).", type_name());
    }

    const float n = std::sqrt(float(double{ru} * ru + double{rv} * rv));
    float cu = 1, cv = 0;
    if (n > 0) {
        cu = ru / n;
        cv = rv / n;
    }
    const float ra = std::fabs(r1), rb = std::fabs(r2);
    const float rmax = std::max(ra, rb);
    // Two zero radii leave no ellipse to draw, a NaN radius no shape at all.
    if (std::isnan(ra) || std::isnan(rb) || !(rmax > 0)) return *this;

    const bool usable_axis = std::isfinite(cu) && std::isfinite(cv) && (cu != 0 || cv != 0);
    const bool one_radius_zero = ra == 0 || rb == 0;
    const bool rotated = cu != 0 && cv != 0;
    if (usable_axis && !(one_radius_zero && rotated)) {
        // Single precision at the points where the closed form rounds; every
        // expression between two of them is evaluated in double precision.
        const double rmax2 = double{rmax} * rmax;
        const double ra_div = ra > 0 ? ra : 0.000001f, rb_div = rb > 0 ? rb : 0.000001f;
        const float a = float((rmax / ra_div) * (rmax / ra_div));
        const float b = float((rmax / rb_div) * (rmax / rb_div));
        const double cu2 = double{cu} * cu, cv2 = double{cv} * cv;
        const float A = float(a * cu2 + b * cv2);
        const float B = float((double{a} - b) * cu * cv);
        const float C = float(a * cv2 + b * cu2);
        const double B2 = double{B} * B;
        const float quotient = float(rmax2 * A / (double{A} * C - B2));
        if (std::isfinite(A) && A > 0 && std::isfinite(B) && std::isfinite(C) && std::isfinite(quotient) &&
            quotient >= 0) {
            const int64_t ry = truncate_coordinate(std::sqrt(quotient));
            const int64_t y_first = std::max<int64_t>(int64_t{y0} - ry, 0);
            const int64_t y_last = std::min<int64_t>(int64_t{y0} + ry, int64_t{height} - 1);
            for (int64_t y = y_first; y <= y_last; ++y) {
                const float dy = float(double(y - y0) + 0.25);
                const double dy2 = double{dy} * dy;
                const float D = float(B2 * dy2 - (C * dy2 - rmax2) * A);
                const float S = D > 0 ? std::sqrt(D) : 0.0f;
                const float xa = float(x0 - (double{S} + double{B} * dy) / A);
                const float xb = float(x0 - (double{B} * dy - S) / A);
                scanline.span(truncate_coordinate(xa), truncate_coordinate(xb), y, opacity);
            }
            return *this;
        }
    }
    double du, dv;
    if (usable_axis) {
        du = cu;
        dv = cv;
    } else {
        detail::ellipse_unit_direction(ru, rv, du, dv);
    }
    const double largest = FLT_MAX;  // an infinite radius reaches past any image all the same
    draw_from_moments(scanline, height, x0, y0, std::min<double>(ra, largest), std::min<double>(rb, largest), du,
                      dv, opacity);
    return *this;
}

template Tavik<unsigned char>& Tavik<unsigned char>::draw_ellipse(int, int, float, float, float, float,
                                                                  const unsigned char*, float);
template Tavik<int>& Tavik<int>::draw_ellipse(int, int, float, float, float, float, const int*, float);
template Tavik<float>& Tavik<float>::draw_ellipse(int, int, float, float, float, float, const float*, float);
template Tavik<double>& Tavik<double>::draw_ellipse(int, int, float, float, float, float, const double*, float);

}  // namespace tavik_library
