// Plasma: worked examples without displacement, seeded draws with their
// redraws, the rectangle rules, slice 0 only, and calls that must return
// whatever the displacement.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tavik/filters/random.h"
#include "tavik/image/image.h"
#include "support/image_values.h"

using namespace tavik_library;
using tavik_test::values_of;
using Image = Tavik<unsigned char>;
using Values = std::vector<unsigned char>;

namespace {

// Builds a one-slice image. The values run along x first, then y, then channel, and must not
// outnumber width x height x channels, since the copy does not check.
Image image_of(uint32_t width, uint32_t height, uint32_t channels, const Values& values) {
    Image image(width, height, 1, channels);
    std::copy(values.begin(), values.end(), image.data);
    return image;
}

// (37 x + 91 y + 53 c) mod 256 over a width x height x depth x channels image.
Image textured(uint32_t width, uint32_t height, uint32_t depth, uint32_t channels) {
    // A further 11 z sets the slices apart: (8, 6) in slice 2, channel 1 gives 296 + 546 + 53 + 22
    // = 917, stored as 149.
    Image image(width, height, depth, channels);
    for (uint32_t c = 0; c < channels; ++c)
        for (uint32_t z = 0; z < depth; ++z)
            for (uint32_t y = 0; y < height; ++y)
                for (uint32_t x = 0; x < width; ++x)
                    image.data[image.offset(x, y, z, c)] = uint8_t((x * 37 + y * 91 + c * 53 + z * 11) % 256);
    return image;
}

// The plasma in its plain form: each draw from the logarithm and cosine,
// each value through the double-precision blend and its low 8 bits, up to a
// thousand redraws for a centre that some draw can bring into 0..255 with a
// chance of at least 1e-6.
class ReferencePlasma {
public:
    // A positive opacity takes its share from the old value, a negative one leaves the old value
    // whole: 0.25 gives weights 0.25 and 0.75, -0.5 gives 0.5 and 1.
    ReferencePlasma(Image& image, float opacity, double scale, double offset)
        : image_(image), opacity_(opacity), value_weight_(std::fabs(opacity)),
          old_weight_(1.0f - std::max(opacity, 0.0f)), scale_(scale), offset_(offset) {}

    // Fills one rectangle and then recurses into its quarters. The corners are inclusive, must be
    // inside the image and need xa <= xb and ya <= yb; the caller sorts and clamps them.
    void draw(int64_t xa, int64_t ya, int64_t xb, int64_t yb) {
        const int64_t xc = (xa + xb) / 2, yc = (ya + yb) / 2;
        // The displacement grows with the distance from corner to centre. For 256 x 360 the first
        // centre is (127, 179), 219.5 away, so scale 1 and offset 1 give about 220.5. In a 2 x 2
        // rectangle the centre is the first corner, the distance is 0 and only the offset remains.
        const double size = std::sqrt(double((yc - ya) * (yc - ya) + (xc - xa) * (xc - xa))) * scale_ + offset_;
        // The channels are the inner step: each rectangle draws for all its channels before the
        // recursion goes on. Another nesting would hand the same draws to other elements.
        for (uint32_t c = 0; c < image_.channels; ++c) {
            const auto at = [&](int64_t x, int64_t y) -> unsigned char& {
                return image_.data[image_.offset(uint32_t(x), uint32_t(y), 0, c)];
            };
            // From opacity 1 upwards the old value is ignored, so 2 acts like 1. The corners are
            // passed by value because the target can be one of them in a small rectangle.
            const auto midpoint = [&](unsigned char& target, unsigned char a, unsigned char b) {
                target = opacity_ >= 1 ? low_8_bits((a + b) * 0.5) : blend((a + b) * 0.5, target);
            };
            // The order top, bottom, left, right matters once midpoints fall on corners: later
            // lines then read what earlier ones stored.
            midpoint(at(xc, ya), at(xa, ya), at(xb, ya));
            midpoint(at(xc, yb), at(xa, yb), at(xb, yb));
            midpoint(at(xa, yc), at(xa, yb), at(xa, ya));
            midpoint(at(xb, yc), at(xb, yb), at(xb, ya));
            // Corners and old centre are read after the midpoints are stored. At half opacity in
            // the 2 x 2 example the sum is 213 + 72 + 138 + 255 = 678 and the old centre is 72,
            // not 0: 0.125 x 678 + 36 = 120.75, stored as 120.
            const double sum = double(at(xa, yb) + at(xa, ya) + at(xb, ya) + at(xb, yb));
            const double old = double{old_weight_} * at(xc, yc);
            // The displacement has a different weight in the two forms: opaque adds g x size in
            // full, while the blend adds it to the sum before the quarter is taken, so opacity 0.5
            // moves the centre by only 0.125 x g x size. Rounding to float comes before the range
            // check.
            at(xc, yc) = centre([&](double g) {
                return opacity_ >= 1 ? float(0.25 * sum + g * size)
                                     : float(double{value_weight_} * 0.25 * (sum + g * size) + old);
            });
        }
        // Stops when both sides span at most one step. The quarters share their edges, so their
        // order decides both which values later quarters read and which draws they get.
        if (xc != xa || yc != ya) {
            draw(xa, ya, xc, yc);
            draw(xc, ya, xb, yc);
            draw(xa, yc, xc, yb);
            draw(xc, yc, xb, yb);
        }
    }

private:
    // Cuts off the fraction and wraps instead of clamping: 313.75 becomes 57, -3.5 becomes 253.
    // Values near or beyond the int64_t limit are first reduced by fmod, because converting them
    // directly is undefined; NaN and infinities give 0.
    static unsigned char low_8_bits(double v) {
        if (v > -9.0e18 && v < 9.0e18) return static_cast<unsigned char>(static_cast<int64_t>(v));
        return std::isfinite(v) ? static_cast<unsigned char>(static_cast<int64_t>(std::fmod(v, 256.0))) : 0;
    }
    unsigned char blend(double value, double old) const {
        return low_8_bits(double{value_weight_} * value + double{old_weight_} * old);
    }
    // Box-Muller transform, two draws per Gaussian value. They are separate statements so that u
    // is always drawn before v. The small constants keep the logarithm's argument between 1e-10
    // and just under 1, so u = 0 stays finite and u = 1 does not give a negative root.
    static double draw_gaussian() {
        const double u = tavik::rand() / 32767.0;
        const double v = tavik::rand() / 32767.0;
        return std::sqrt(-2 * std::log(u * 0.9999999998 + 1e-10)) * std::cos(6.2831853071795862 * v);
    }
    // Makes one draw in any case, and more only if the value falls outside 0..255 and a redraw has
    // a fair chance. What is still outside at the end is clamped.
    template <typename Value>
    static unsigned char centre(const Value& value_of) {
        const auto in_range = [](float v) { return v >= 0 && v <= 255; };
        float value = value_of(draw_gaussian());
        if (!in_range(value)) {
            // The largest magnitude a draw can have, about 6.79, reached at u = 0.
            const double largest = std::sqrt(-2 * std::log(1e-10));
            const float low = value_of(-largest), high = value_of(largest);
            // The value is linear in g, so two evaluations give intercept a and slope b; g0 and g1
            // are the draws at which it crosses 0 and 255.
            const double a = value_of(0.0), b = double(value_of(1.0)) - a;
            const double g0 = (0 - a) / b, g1 = (255 - a) / b;
            // Normal probability of a draw between g0 and g1. With slope 0 every draw gives the
            // same value, so the chance is 1 or 0.
            const double chance =
                b == 0 ? (a >= 0 && a <= 255 ? 1.0 : 0.0)
                       : 0.5 * (std::erfc(std::min(g0, g1) / std::sqrt(2.0)) -
                                std::erfc(std::max(g0, g1) / std::sqrt(2.0)));
            // Maximum and minimum are taken because a negative size swaps low and high. A NaN
            // chance fails the comparison, so such centres are not redrawn.
            if (std::max(low, high) >= 0 && std::min(low, high) <= 255 && chance >= 1e-6) {
                for (int redraw = 0; redraw < 1000 && !in_range(value); ++redraw) value = value_of(draw_gaussian());
            }
        }
        // NaN must be caught first: clamp would pass it through, and its conversion to an integer
        // is undefined.
        if (std::isnan(value)) return 0;
        return static_cast<unsigned char>(std::clamp(value, 0.0f, 255.0f));
    }

    Image& image_;
    const float opacity_, value_weight_, old_weight_;
    const double scale_, offset_;
};

}  // namespace

// Runs the library and the reference from the same picture and the same seed, then compares every
// element and the next draw.
TEST(Plasma, MatchesThePlainFormForOrdinaryParameters) {
    struct Case {
        uint32_t width, height, channels;
        int x0, y0, x1, y1;
        float opacity;
        double scale, offset;
    };
    const Case cases[] = {
        {256, 360, 3, 0, 0, 255, 359, 1.0f, 1.0, 1.0},  // the game's background
        {37, 23, 1, 0, 0, 36, 22, 1.0f, 1.0, 1.0},
        {37, 23, 4, -3, 2, 40, 19, 1.0f, 3.0, 20.0},
        {37, 23, 2, 30, 20, 1, 1, 0.5f, 1.0, 1.0},
        {37, 23, 3, 0, 0, 36, 22, -0.5f, 2.0, 5.0},
        {37, 23, 3, 0, 0, 36, 22, 2.0f, 1.0, 0.0},
        {37, 23, 1, 0, 0, 36, 22, 0.25f, 10.0, 255.0},
        {64, 64, 3, 0, 0, 63, 63, 1.0f, 8.0, 100.0},
        {1, 101, 2, 0, 0, 0, 100, 1.0f, 1.0, 300.0},  // thin images
        {101, 1, 1, 0, 0, 100, 0, 0.75f, 0.5, 1.0},
        {2, 2, 1, 0, 0, 1, 1, 1.0f, 0.0, 300.0},
    };
    for (const Case& c : cases) {
        const Image picture = tavik_test::random_image(c.width, c.height, 1, c.channels, c.width * 7 + c.channels);
        Image fast = picture, plain = picture;
        tavik::srand(c.width + c.height);
        fast.draw_plasma(c.x0, c.y0, c.x1, c.y1, c.opacity, c.scale, c.offset);
        // Equal next draws show that both sides left the generator in the same place, redraws
        // included.
        const int next_after_fast = tavik::rand();
        tavik::srand(c.width + c.height);
        const int64_t w = int64_t{c.width} - 1, h = int64_t{c.height} - 1;
        // The reference gets sorted, clamped corners: -3..40 on a width of 37 becomes 0..36.
        // Clamping would turn a rectangle outside the image into an edge strip, so each case here
        // must overlap its image.
        ReferencePlasma(plain, c.opacity, c.scale, c.offset)
            .draw(std::clamp<int64_t>(std::min(c.x0, c.x1), 0, w), std::clamp<int64_t>(std::min(c.y0, c.y1), 0, h),
                  std::clamp<int64_t>(std::max(c.x0, c.x1), 0, w), std::clamp<int64_t>(std::max(c.y0, c.y1), 0, h));
        ASSERT_EQ(values_of(fast), values_of(plain))
            << c.width << " x " << c.height << " x " << c.channels << ", opacity " << c.opacity << ", scale "
            << c.scale << ", offset " << c.offset;
        EXPECT_EQ(next_after_fast, tavik::rand()) << "the same number of draws";
    }
}

TEST(Plasma, WithoutDisplacement) {
    // Scale 0 and offset 0: every centre is the plain mean, whatever the draws.
    struct Case {
        const char* name;
        Image image;
        float opacity;
        Values expected;
    };
    const Values square{0, 100, 200, 255};
    const Case cases[] = {
        // (0, 0) becomes 50, (0, 1) 227, (0, 0) 138, (1, 0) 177, then the
        // centre (0, 0) 0.25 x (227 + 138 + 177 + 255) = 199.25.
        {"opaque 2 x 2", image_of(2, 2, 1, square), 1.0f, {199, 177, 227, 255}},
        {"half opacity", image_of(2, 2, 1, square), 0.5f, {120, 138, 213, 255}},
        // Negative: |opacity| x new added to the old value, low 8 bits kept
        // (200 + 113.75 stores 57).
        {"negative opacity", image_of(2, 2, 1, square), -0.5f, {113, 188, 57, 255}},
        // Midpoints, centre, then the four quarters in order, each 2 x 2.
        {"3 x 3 recursion", image_of(3, 3, 1, {0, 37, 74, 91, 128, 165, 182, 219, 0}), 1.0f,
         {59, 49, 55, 99, 28, 18, 136, 45, 0}},
    };
    // In the 3 x 3 case the first centre is 0.25 x (0 + 74 + 182 + 0) = 64; the first quarter then
    // works on 0, 37, 91, 64 and leaves 59 at (0, 0).
    for (const Case& c : cases) {
        Image image = c.image;
        image.draw_plasma(0, 0, int(image.width) - 1, int(image.height) - 1, c.opacity, 0.0, 0.0);
        EXPECT_EQ(values_of(image), c.expected) << c.name;
    }
}

TEST(Plasma, SeededDrawsAndRedraws) {
    struct Case {
        const char* name;
        uint32_t width, height, channels, seed;
        float opacity;
        double scale, offset;
        Values expected;
        int next_draw;  // shows how many draws the call made
    };
    // In the first case the texture is 0, 37, 91, 128 and the midpoints leave a mean of 95.5. With
    // size 300 a draw must lie between about -0.32 and 0.53, a chance of roughly one in three.
    const Case cases[] = {
        // Offset 300: most draws leave 0..255 and are made again.
        {"redraws", 2, 2, 1, 1, 1.0f, 0.0, 300.0, {91, 82, 109, 128}, 5705},
        {"two channels, opaque", 5, 4, 2, 7, 1.0f, 1.0, 1.0,
         {37, 63, 110, 145, 154, 45, 81, 117, 150, 158, 49, 82, 122, 156, 162, 35, 72, 109, 146, 165,
          94, 126, 170, 199, 207, 100, 139, 171, 203, 211, 102, 136, 175, 208, 215, 88, 125, 162, 199, 218},
         31550},
        {"two channels, blended", 5, 4, 2, 7, 0.75f, 1.0, 1.0,
         {60, 87, 134, 163, 165, 82, 95, 112, 141, 165, 59, 77, 113, 145, 153, 30, 67, 104, 141, 165,
          113, 141, 172, 176, 179, 109, 127, 151, 164, 169, 98, 125, 161, 191, 191, 83, 120, 157, 194, 218},
         31550},
    };
    for (const Case& c : cases) {
        Image image = textured(c.width, c.height, 1, c.channels);
        tavik::srand(c.seed);
        image.draw_plasma(0, 0, int(c.width) - 1, int(c.height) - 1, c.opacity, c.scale, c.offset);
        EXPECT_EQ(values_of(image), c.expected) << c.name;
        EXPECT_EQ(tavik::rand(), c.next_draw) << c.name;
    }
}

TEST(Plasma, RectangleRules) {
    const Image picture = textured(40, 30, 1, 3);
    // Each call starts from a fresh copy and the same seed, so results differ only through the
    // corners.
    const auto plasma = [&](int x0, int y0, int x1, int y1) {
        Image image = picture;
        tavik::srand(99);
        image.draw_plasma(x0, y0, x1, y1, 1.0f, 1.0, 1.0);
        return values_of(image);
    };
    const Values whole = plasma(0, 0, 39, 29);
    // Without this, the equalities below would also hold for a call that does nothing.
    EXPECT_NE(whole, values_of(picture));
    EXPECT_EQ(plasma(39, 29, 0, 0), whole) << "reversed corners";
    EXPECT_EQ(plasma(-5, -5, 1000, 1000), whole) << "oversized rectangle";

    // Inside a sub-rectangle only.
    const Values part = plasma(30, 20, 10, 5);
    for (uint32_t y = 0; y < 30; ++y) {
        for (uint32_t x = 0; x < 40; ++x) {
            // Both edges belong to the rectangle, and the swapped corners 30, 20 and 10, 5 are
            // sorted first. Channel 0 alone is compared.
            if (x >= 10 && x <= 30 && y >= 5 && y <= 20) continue;
            EXPECT_EQ(part[picture.offset(x, y, 0, 0)], picture.data[picture.offset(x, y, 0, 0)]) << x << ", " << y;
        }
    }

    // A rectangle wholly outside the image changes nothing and draws nothing.
    for (const auto& corners : {std::vector<int>{50, 0, 60, 10}, {-9, 0, -1, 29}, {0, 30, 39, 40}, {0, -8, 5, -2}}) {
        tavik::srand(5);
        Image image = picture;
        image.draw_plasma(corners[0], corners[1], corners[2], corners[3], 1.0f, 1.0, 1.0);
        EXPECT_EQ(values_of(image), values_of(picture)) << corners[0] << ", " << corners[1];
        // Takes the first draw after seeding as the yardstick; had the call used even one draw,
        // the next would be a later one.
        tavik::srand(5);
        const int first = tavik::rand();
        tavik::srand(5);
        image.draw_plasma(corners[0], corners[1], corners[2], corners[3], 1.0f, 1.0, 1.0);
        EXPECT_EQ(tavik::rand(), first);
    }
}

// Not seeded, since no exact values are compared: slices 1 and 2 must stay equal and slice 0 must
// change somewhere.
TEST(Plasma, OnlySliceZero) {
    const Image volume = textured(9, 7, 3, 2);
    Image image = volume;
    image.draw_plasma(0, 0, 8, 6, 1.0f, 1.0, 1.0);
    int slice_zero_changes = 0;
    for (uint32_t c = 0; c < 2; ++c)
        for (uint32_t z = 0; z < 3; ++z)
            for (uint32_t i = 0; i < 63; ++i) {
                // i counts the 9 x 7 = 63 elements of one slice, row by row.
                const uint32_t at = volume.offset(i % 9, i / 9, z, c);
                if (z > 0) {
                    EXPECT_EQ(image.data[at], volume.data[at]) << "slice " << z;
                }
                slice_zero_changes += z == 0 && image.data[at] != volume.data[at];
            }
    EXPECT_GT(slice_zero_changes, 0);
}

TEST(Plasma, EveryCallReturns) {
    // A negative opacity over a bright centre: no draw brings the centre into
    // 0..255 (0.25 x (254 + 252 + 254 + 255 + g) + 252 > 500), so it is
    // clamped instead of drawn for ever.
    Image bright = image_of(2, 2, 1, {255, 255, 255, 255});
    // Both weights are 1 here: the top and bottom midpoints store 510 - 256 = 254, the left one
    // 254 + 254 - 256 = 252. Midpoints wrap while the centre clamps, hence 255 at (0, 0) beside
    // the 254s.
    bright.draw_plasma(0, 0, 1, 1, -1.0f, 1.0, 1.0);
    EXPECT_EQ(values_of(bright), (Values{255, 254, 254, 255}));

    // The same over a whole picture, and displacements no value can survive
    // (infinite, or so large that no draw is small enough), or that are not
    // numbers at all: each call returns with every element defined.
    struct Case {
        float opacity;
        double scale, offset;
    };
    const Case cases[] = {{-0.5f, 1.0, 1.0}, {1.0f, 1e300, 1e300}, {0.5f, INFINITY, 0.0}, {1.0f, 0.0, NAN},
                          {0.25f, NAN, 1.0}, {NAN, 1.0, 1.0}, {1.0f, 1.0, -INFINITY}};
    // Returning at all is what counts; the stored values are not compared.
    for (const Case& c : cases) {
        Image image(20, 16, 1, 3, 200);
        image.draw_plasma(0, 0, 19, 15, c.opacity, c.scale, c.offset);
        EXPECT_EQ(image.width, 20u);
    }
}
