// Fractal plasma by recursive midpoint displacement over a rectangle of
// slice 0: each rectangle's edge midpoints take the mean of their two corners,
// its centre the mean of the four corners plus a Gaussian displacement that
// shrinks with the rectangle, then its four quarters are treated the same way.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "tavik/draw/opacity_p.h"
#include "tavik/filters/plasma_formulas_p.h"
#include "tavik/filters/random.h"
#include "tavik/image/image.h"
#include "tavik/image/pixel_math_p.h"
#include "tavik/image/portable_math_p.h"

namespace tavik_library {

namespace {

// A Gaussian draw from two 15-bit random numbers, r1 for the radius then r2
// for the angle. Its two factors come from tables (plasma_formulas_p.h), the
// same on every platform, as a plasma needs millions of them.
static_assert(detail::plasma_table_size == tavik::rand_max + 1);
double gaussian_draw() {
    const int r1 = tavik::rand();
    const int r2 = tavik::rand();
    return detail::plasma_radius[r1] * detail::plasma_cosine[r2];
}

// The largest |g| a draw can give (u = 0, v = 0).
const double largest_draw = detail::plasma_radius[0];

// Redraws allowed for one centre whose value some draw could bring into
// 0..255. Far more than a plasma with displacements of the order of the value
// range ever needs; it only stops a centre whose chances are vanishing.
constexpr int redraw_limit = 1000;
// Below this chance per draw (a displacement or weight so large that the
// range is a sliver of what the draws reach) the redraws would almost surely
// all miss, and a plasma of a small picture would take minutes: the value is
// clamped at once.
constexpr double least_chance = 1e-6;
// Redraws one plasma may make in all: a start for its first, largest centres
// and a few more with each centre. A plasma whose draws land in 0..255 now
// and then never comes near it; displacements far beyond the value range
// (centres with chances of a few in a thousand, everywhere) would otherwise
// cost up to a thousand draws per centre. Once it is spent, a centre whose
// first draw misses is clamped at once.
constexpr int64_t first_redraws = 4 * redraw_limit;
constexpr int64_t redraws_per_centre = 4;

class Plasma {
public:
    Plasma(Tavik<unsigned char>& image, float opacity, double scale, double offset)
        : image_(image), opacity_(opacity), weights_(opacity), scale_(scale), offset_(offset),
          channel_stride_(size_t{image.width} * image.height * image.depth) {}

    void draw(int64_t xa, int64_t ya, int64_t xb, int64_t yb) {
        const int64_t xc = (xa + xb) / 2, yc = (ya + yb) / 2;
        const double size = std::sqrt(double((yc - ya) * (yc - ya) + (xc - xa) * (xc - xa))) * scale_ + offset_;
        const size_t width = image_.width;
        for (uint32_t c = 0; c < image_.channels; ++c) {
            unsigned char* const plane = image_.data + c * channel_stride_;
            const auto at = [&](int64_t x, int64_t y) -> unsigned char& { return plane[size_t(x) + size_t(y) * width]; };
            if (opacity_ >= 1) {
                // The mean of two 8-bit values, (a + b) x 0.5 truncated, is
                // (a + b) / 2 in integers.
                unsigned char* const top = plane + size_t(ya) * width;
                unsigned char* const middle = plane + size_t(yc) * width;
                unsigned char* const bottom = plane + size_t(yb) * width;
                top[xc] = uint8_t((top[xa] + top[xb]) >> 1);
                bottom[xc] = uint8_t((bottom[xa] + bottom[xb]) >> 1);
                middle[xa] = uint8_t((bottom[xa] + top[xa]) >> 1);
                middle[xb] = uint8_t((bottom[xb] + top[xb]) >> 1);
                const double mean = 0.25 * (bottom[xa] + top[xa] + top[xb] + bottom[xb]);
                middle[xc] = displaced_centre([&](double g) { return float(mean + g * size); });
            } else {
                blend_midpoint(at(xc, ya), at(xa, ya), at(xb, ya));
                blend_midpoint(at(xc, yb), at(xa, yb), at(xb, yb));
                blend_midpoint(at(xa, yc), at(xa, yb), at(xa, ya));
                blend_midpoint(at(xb, yc), at(xb, yb), at(xb, ya));
                const double sum = double(at(xa, yb) + at(xa, ya) + at(xb, ya) + at(xb, yb));
                const double old = double{weights_.old_weight} * at(xc, yc);
                at(xc, yc) = displaced_centre(
                    [&](double g) { return float(double{weights_.value_weight} * 0.25 * (sum + g * size) + old); });
            }
        }
        if (xc != xa || yc != ya) {
            draw(xa, ya, xc, yc);
            draw(xc, ya, xb, yc);
            draw(xa, yc, xc, yb);
            draw(xc, yc, xb, yb);
        }
    }

private:
    void blend_midpoint(unsigned char& target, unsigned char a, unsigned char b) const {
        target = weights_.blend((a + b) * 0.5, target);
    }

    // The chance that one Gaussian draw brings the value into 0..255. The
    // value is linear in the draw, a + b g.
    template <typename Value>
    static double hit_chance(const Value& value_of) {
        const double a = value_of(0.0), b = double(value_of(1.0)) - a;
        if (b == 0) return a >= 0 && a <= 255 ? 1.0 : 0.0;
        const double g0 = (0 - a) / b, g1 = (255 - a) / b;
        // The library's own erfc: the system's differs between platforms.
        return 0.5 * (detail::portable_erfc(std::min(g0, g1) / std::sqrt(2.0)) -
                      detail::portable_erfc(std::max(g0, g1) / std::sqrt(2.0)));
    }

    // Draws until the displaced value lies in 0..255 and returns it truncated.
    // The value grows monotonically with the draw, so when even the extreme
    // draws miss the range no draw can hit it: the value is then clamped at
    // once, as it is after the redraw limit or when hardly any draw can hit
    // it. A NaN value stores 0.
    template <typename Value>
    unsigned char displaced_centre(const Value& value_of) {
        redraws_left_ += redraws_per_centre;
        float value = value_of(gaussian_draw());
        if (!(value >= 0 && value <= 255) && redraws_left_ > 0) {
            const float low = value_of(-largest_draw), high = value_of(largest_draw);
            const bool reachable =
                std::max(low, high) >= 0 && std::min(low, high) <= 255 && hit_chance(value_of) >= least_chance;
            const int64_t limit = std::min<int64_t>(redraw_limit, redraws_left_);
            int64_t redraw = 0;
            for (; reachable && redraw < limit && !(value >= 0 && value <= 255); ++redraw) {
                value = value_of(gaussian_draw());
            }
            redraws_left_ -= redraw;
        }
        if (std::isnan(value)) return 0;
        return static_cast<unsigned char>(std::clamp(value, 0.0f, 255.0f));
    }

    Tavik<unsigned char>& image_;
    const float opacity_;
    const detail::OpacityWeights weights_;
    const double scale_;
    const double offset_;
    const size_t channel_stride_;
    int64_t redraws_left_ = first_redraws;
};

}  // namespace

template <typename T>
Tavik<T>& Tavik<T>::draw_plasma(int x0, int y0, int x1, int y1, float opacity, double scale, double offset)
    requires detail::only_for_pixel_types<T, unsigned char>
{
    if (is_empty()) return *this;
    int64_t xa = std::min(x0, x1), xb = std::max(x0, x1);
    int64_t ya = std::min(y0, y1), yb = std::max(y0, y1);
    xa = std::max<int64_t>(xa, 0);
    xb = std::min<int64_t>(xb, int64_t{width} - 1);
    ya = std::max<int64_t>(ya, 0);
    yb = std::min<int64_t>(yb, int64_t{height} - 1);
    if (xa > xb || ya > yb) return *this;  // the rectangle lies wholly outside the image
    Plasma(*this, opacity, scale, offset).draw(xa, ya, xb, yb);
    return *this;
}

// Only unsigned char images have this member.
template Tavik<unsigned char>& Tavik<unsigned char>::draw_plasma(int, int, int, int, float, double, double);

}  // namespace tavik_library
