// Every pixel type: the members that work for unsigned char, int, float and
// double give, on the same values, what the unsigned char forms give where
// the types' rules agree (integer values, exact results) and keep fractions
// where they do not; the members that exist for unsigned char alone are not
// callable on the other types at all (a compile-time check).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "tavik/image/image.h"
#include "tavik/image/list.h"
#include "tavik/report/exception.h"
#include "support/image_values.h"

using namespace tavik_library;
using tavik_test::random_image;
using tavik_test::values_of;
using Bytes = Tavik<unsigned char>;

namespace {

// The members each type has, as a program sees them: what compiles.
template <typename T>
constexpr bool has_drawing_and_filters = requires(Tavik<T> image, const T* color) {
    // Nothing here runs: a requires expression only asks whether each call is valid, and one
    // invalid call makes the constant false. Only declarations count, so a member must be ruled
    // out by its own constraints; an error inside its body would not be noticed here.
    image.blur(1, 1, 1);
    image.deriche(1, 'x');
    image.get_erosion(3u);
    image.get_resize(2, 2, 1, 1, TavikInterpolation::area);
    image.draw_rectangle(0, 0, 1, 1, color);
    image.draw_ellipse(0, 0, 1, 1, 1, 0, color);
    image.draw_line(0, 0, 1, 1, color);
    image.draw_text("a", 0, 0, color, color, 13u);
};
template <typename T>
constexpr bool has_unsigned_char_members = requires(Tavik<T> image, const TavikList<T>& font) {
    image.mirror();
    image.sum();
    image.noise(1.0);
    image.get_crop(0, 0, 1, 1);
    image.draw_image(Bytes(), 0, 0);
    // A list of images as the last argument picks another overload than the number passed in the
    // check above.
    image.draw_text("a", 0, 0, nullptr, nullptr, font);
};
// These are settled while compiling, so a member lost or gained for a type stops the build rather
// than failing a test.
static_assert(has_drawing_and_filters<unsigned char> && has_drawing_and_filters<int> &&
              has_drawing_and_filters<float> && has_drawing_and_filters<double>);
static_assert(has_unsigned_char_members<unsigned char> && !has_unsigned_char_members<int> &&
              !has_unsigned_char_members<float> && !has_unsigned_char_members<double>);

// Gives the same shape and the same values in another pixel type. Every byte fits exactly in int,
// float and double, so the conversion adds no error to a comparison.
template <typename T>
Tavik<T> converted(const Bytes& bytes) {
    Tavik<T> image;
    image.assign(bytes.width, bytes.height, bytes.depth, bytes.channels);
    for (uint32_t i = 0; i < bytes.size(); ++i) image.data[i] = T(bytes.data[i]);
    return image;
}

// The values of a wider image truncated to bytes, as unsigned char stores them.
template <typename T>
std::vector<unsigned char> truncated(const Tavik<T>& image) {
    std::vector<unsigned char> bytes;
    // The step through int64_t matters: converting a floating value outside 0 to 255 straight to
    // unsigned char is undefined, whereas from an integer it wraps modulo 256. So -1.5 becomes -1
    // and then 255, and 256.0 becomes 0.
    for (uint32_t i = 0; i < image.size(); ++i) bytes.push_back(static_cast<unsigned char>(int64_t(image.data[i])));
    return bytes;
}

// The recursive Gaussian along one axis, written out from its rule: both
// passes in double with float coefficients, each output stored as T.
template <typename T>
Tavik<T> reference_deriche(const Tavik<T>& source, float sigma, char axis) {
    // Each coefficient is computed in double and rounded to float at once. The results are
    // compared for equality, so dropping a cast or merging two steps can change the last bits and
    // fail the test. A sigma of zero gets a fixed alpha, as the division is not possible.
    const float alpha = sigma > 0 ? float(double{1.695f} / sigma) : 20.0f;
    const float ea = float(std::exp(double{alpha})), ema = float(std::exp(-double{alpha}));
    const float ema2 = float(double{ema} * ema), b1 = float(2.0 * ema), b2 = -ema2;
    const float k = float((1.0 - ema) * (1.0 - ema) / (1.0 + 2.0 * alpha * ema - ema2));
    const float a0 = k, a1 = float(double{k} * ema * (alpha - 1.0)), a2 = float(double{k} * ema * (alpha + 1.0)),
                a3 = float(-double{k} * ema2);
    // These are what the two passes settle at on a line of constant 1: coefp for the forward one,
    // coefn for the backward one. Starting from them acts as if the edge value went on forever
    // beyond each end. Together they make 1 up to rounding, so a constant line keeps its value.
    const float coefn = float(double{k} * (ea + double{alpha} * ea - 1.0) / ((ea - 1.0) * (ea - 1.0)));
    const float coefp = float(double{k} + coefn);
    Tavik<T> out = source.get_owned_copy();
    const uint32_t n = axis == 'x' ? source.width : axis == 'y' ? source.height : source.depth;
    // Here i runs along the filtered axis and u and v along the other two, in x, y, z order. `out`
    // has the shape of the source, so one offset serves for reading and writing.
    auto at = [&](uint32_t i, uint32_t u, uint32_t v, uint32_t c) {
        return axis == 'x' ? source.offset(i, u, v, c) : axis == 'y' ? source.offset(u, i, v, c) : source.offset(u, v, i, c);
    };
    // These extents must match the order in which `at` takes u and v: height and depth for x,
    // width and depth for y, width and height for z.
    const uint32_t nu = axis == 'x' ? source.height : source.width, nv = axis == 'z' ? source.height : source.depth;
    std::vector<double> x(n), y(n), c(n);
    for (uint32_t ch = 0; ch < source.channels; ++ch)
        for (uint32_t v = 0; v < nv; ++v)
            for (uint32_t u = 0; u < nu; ++u) {
                for (uint32_t i = 0; i < n; ++i) x[i] = double(source.data[at(i, u, v, ch)]);
                y[0] = coefp * x[0];
                // Both passes set two samples before their loops, so a line needs at least two.
                // Callers must not pass an axis of extent 1.
                y[1] = a0 * x[1] + coefn * x[0];
                for (uint32_t i = 2; i < n; ++i) y[i] = a0 * x[i] + a1 * x[i - 1] + b1 * y[i - 1] + b2 * y[i - 2];
                // The backward pass uses only samples after i, never x[i] itself, which the
                // forward pass has already counted through a0.
                c[n - 1] = c[n - 2] = coefn * x[n - 1];
                for (int i = int(n) - 3; i >= 0; --i) c[i] = a2 * x[i + 1] + a3 * x[i + 2] + b1 * c[i + 1] + b2 * c[i + 2];
                for (uint32_t i = 0; i < n; ++i) {
                    const double value = y[i] + c[i];
                    // The sum is stored once, after both passes. For int it is cut toward zero, so
                    // -2.7 becomes -2; float and double keep the fraction as far as they can.
                    out.data[at(i, u, v, ch)] = std::is_same_v<T, int> ? T(int64_t(value)) : T(value);
                }
            }
    return out;
}

// An empty fixture that only carries the type. Each test below runs once for int, float and
// double; unsigned char is left out because its results are what the others are compared with.
template <typename T>
class EveryPixelType : public testing::Test {};
using WiderTypes = testing::Types<int, float, double>;
TYPED_TEST_SUITE(EveryPixelType, WiderTypes);

}  // namespace

TYPED_TEST(EveryPixelType, TheRecursiveGaussianFollowsItsRuleOnEveryAxis) {
    using T = TypeParam;
    // The seed is fixed and the standard defines this generator's sequence, so a failing trial
    // comes back on the next run.
    std::minstd_rand generator(2);
    for (int trial = 0; trial < 12; ++trial) {
        // Width and height start at 2 because the reference needs two samples on a line. Depth may
        // be 1, and the z axis is then skipped.
        const uint32_t w = 2 + uint32_t(generator() % 19), h = 2 + uint32_t(generator() % 13),
                       d = 1 + uint32_t(generator() % 4), c = 1 + uint32_t(generator() % 3);
        // The loop below maps bytes 0 to 255 onto -40 to 278.75, which int stores as 278.
        Tavik<T> source = converted<T>(random_image(w, h, d, c, unsigned(trial)));
        // Fractions and negative values too, where the type holds them.
        for (uint32_t i = 0; i < source.size(); ++i) source.data[i] = T(source.data[i] * 1.25 - 40);
        for (const char axis : {'x', 'y', 'z'}) {
            if ((axis == 'z' && d < 2)) continue;
            // Sigma runs from 0.5 to 5.375 in steps of an eighth, values a float holds exactly.
            const float sigma = 0.5f + float(generator() % 40) / 8;
            Tavik<T> filtered = source.get_owned_copy();
            filtered.deriche(sigma, axis);
            EXPECT_EQ(values_of(filtered), values_of(reference_deriche(source, sigma, axis)))
                << w << "x" << h << "x" << d << "x" << c << " along " << axis << ", sigma " << sigma;
        }
    }
    // On bytes, double precision stored whole and then truncated is the
    // unsigned char filter's result, byte for byte.
    const Bytes bytes = random_image(37, 23, 3, 2, 5);
    // Each axis starts from the original bytes, so only one truncation separates the two results.
    // Filtering axis after axis would let bytes lose a fraction between passes that double keeps.
    for (const char axis : {'x', 'y', 'z'}) {
        Bytes filtered = bytes.get_owned_copy();
        filtered.deriche(3.5f, axis);
        Tavik<double> wide = converted<double>(bytes);
        wide.deriche(3.5f, axis);
        EXPECT_EQ(truncated(wide), values_of(filtered)) << axis;
    }
    Tavik<T> blurred = converted<T>(bytes), expected = converted<T>(bytes);
    // A sigma of 0 leaves the y axis out, so the expected image is filtered along x and then z
    // only. The order counts for int, which truncates after each pass.
    blurred.blur(1.5f, 0, 2.0f);
    expected.deriche(1.5f, 'x').deriche(2.0f, 'z');
    EXPECT_EQ(values_of(blurred), values_of(expected));
}

TYPED_TEST(EveryPixelType, EveryResizeModeAgreesWithTheBytesWhereTheRulesDo) {
    using T = TypeParam;
    std::minstd_rand generator(3);
    for (int trial = 0; trial < 20; ++trial) {
        // Gives an extent from 1 to `most`, so no source or target is ever empty.
        auto extent = [&](uint32_t most) { return 1 + uint32_t(generator() % most); };
        // Braces evaluate their elements from left to right, so the draws fall on the same axes
        // with every compiler.
        const uint32_t s[4] = {extent(13), extent(11), extent(4), extent(4)};
        const int t[4] = {int(extent(17)), int(extent(15)), int(extent(5)), int(extent(5))};
        const Bytes bytes = random_image(s[0], s[1], s[2], s[3], unsigned(trial) + 100);
        const Tavik<T> wide = converted<T>(bytes);
        SCOPED_TRACE(testing::Message() << s[0] << "x" << s[1] << "x" << s[2] << "x" << s[3] << " to " << t[0] << "x"
                                        << t[1] << "x" << t[2] << "x" << t[3]);
        // Modes that move samples: the same values.
        for (const uint32_t mode : {0u, 1u, 2u, 4u}) {
            // These modes compute no new values, so converting before or after the resize must
            // give the same image.
            EXPECT_EQ(values_of(wide.get_resize(t[0], t[1], t[2], t[3], mode)),
                      values_of(converted<T>(bytes.get_resize(t[0], t[1], t[2], t[3], mode))))
                << "mode " << mode;
        }
        // Linear goes through double and cubic through float whatever T is, as those are the
        // precisions whose truncation gives the byte result. In the linear check -100 keeps the
        // other three extents, so there is a single pass and a single truncation to compare.
        for (const int border : {-1, 0, 1}) {
            // Linear along one axis: the truncated blend.
            EXPECT_EQ(truncated(converted<double>(bytes).get_resize(t[0], -100, -100, -100, 3, border)),
                      values_of(bytes.get_resize(t[0], -100, -100, -100, 3, border)));
            // Cubic: the sum rounded to float, then truncated.
            EXPECT_EQ(truncated(converted<float>(bytes).get_resize(t[0], t[1], t[2], t[3], 5, border)),
                      values_of(bytes.get_resize(t[0], t[1], t[2], t[3], 5, border)));
        }
        // Area: the rounded mean for int; float and double keep the mean,
        // within their precision of the bytes' exact rounding.
        // (Shrinking only: where an axis grows, bytes truncate between passes.)
        int shrunk[4];
        // Capping each target at the source extent means no axis grows: 17 asked of 13 stays 13.
        for (int a = 0; a < 4; ++a) shrunk[a] = std::min(t[a], int(s[a]));
        const Tavik<T> area = wide.get_resize(shrunk[0], shrunk[1], shrunk[2], shrunk[3], TavikInterpolation::area);
        const Bytes byte_area = bytes.get_resize(shrunk[0], shrunk[1], shrunk[2], shrunk[3], TavikInterpolation::area);
        ASSERT_EQ(area.size(), byte_area.size());
        for (uint32_t i = 0; i < area.size(); ++i) {
            // Both branches are compiled for every T, which works because the values are cast to
            // double before they are compared.
            if (std::is_same_v<T, int>) {
                ASSERT_EQ(double(area.data[i]), double(byte_area.data[i])) << i;
            } else {
                // The byte is the mean rounded to a whole number and so lies at most 0.5 away, as
                // when 10.5 is stored as 11. The extra 1e-4 allows for float error in the mean.
                ASSERT_LE(std::fabs(double(area.data[i]) - byte_area.data[i]), 0.5 + 1e-4) << i;
            }
        }
    }
    // Floats are not truncated: halfway between 0 and 1 is 0.5.
    Tavik<T> pair(2, 1, 1, 1, T(0));
    pair.data[1] = T(1);
    const Tavik<T> linear = pair.get_resize(3, 1, 1, 1, TavikInterpolation::linear);
    // The middle one of three samples falls halfway between 0 and 1; int truncates the 0.5 to 0.
    EXPECT_EQ(double(linear.data[1]), (std::is_same_v<T, int> ? 0.0 : 0.5));
}

TYPED_TEST(EveryPixelType, ErosionTakesTheSameMinimumAndAnEmptyMaskTheLargestValue) {
    using T = TypeParam;
    const Bytes bytes = random_image(23, 17, 3, 2, 9);
    Bytes cross(3, 3, 3, 1, 0);
    // Index 13 is the centre of the 3 x 3 x 3 mask, and the others are its six face neighbours, at
    // distances 1, 3 and 9. The mask reaches across depth as well as within a slice.
    for (uint32_t i : {4u, 10u, 12u, 13u, 14u, 16u, 22u}) cross.data[i] = 1;
    // Odd and even sizes both matter, since an even window has no middle pixel and must lean to
    // the same side for every type.
    for (const uint32_t n : {1u, 2u, 3u, 4u}) {
        EXPECT_EQ(values_of(converted<T>(bytes).get_erosion(n)), values_of(converted<T>(bytes.get_erosion(n))))
            << n;
    }
    // The mask stays an image of bytes whatever the pixel type of the image being eroded.
    EXPECT_EQ(values_of(converted<T>(bytes).get_erosion(cross)), values_of(converted<T>(bytes.get_erosion(cross))));
    // A mask of zeros selects no pixel, so the minimum is never lowered from its starting value:
    // infinity for float and double, the largest int for int.
    const Tavik<T> none = converted<T>(bytes).get_erosion(Bytes(2, 2, 1, 1, 0));
    const T largest = std::numeric_limits<T>::has_infinity ? std::numeric_limits<T>::infinity()
                                                           : std::numeric_limits<T>::max();
    for (uint32_t i = 0; i < none.size(); ++i) ASSERT_EQ(none.data[i], largest);
    // A mask of two channels is refused, even though all its values are set.
    EXPECT_THROW(converted<T>(bytes).get_erosion(Bytes(2, 2, 1, 2, 1)), TavikArgumentException);
}

TYPED_TEST(EveryPixelType, ShapesAndTextDrawTheBytesValuesAndBlendWithoutTruncation) {
    using T = TypeParam;
    const Bytes base = random_image(61, 47, 2, 3, 4);
    const unsigned char byte_ink[3] = {200, 30, 7}, byte_paper[3] = {1, 2, 3};
    const T ink[3] = {T(200), T(30), T(7)}, paper[3] = {T(1), T(2), T(3)};
    // Both opacities are whole numbers, so neither leaves a fraction that T could keep and a byte
    // could not.
    for (const float opacity : {1.0f, 2.0f}) {
        // Both canvases start afresh from the same base, then get the same calls in the same
        // order. The shapes overlap, so a change of order on one side only would show.
        Bytes bytes = base.get_owned_copy();
        Tavik<T> wide = converted<T>(base);
        // Several coordinates lie outside the 61 x 47 image, such as -3 and 70, so clipping is
        // compared too.
        bytes.draw_rectangle(-3, 5, 20, 70, byte_ink, opacity).draw_ellipse(30, 20, 14.5f, 6, 1, 2, byte_paper, opacity);
        bytes.draw_line(-5, 40, 70, 3, byte_ink, 0xF0F0F0F0u, opacity).draw_rectangle(2, 2, 0, 1, 9, 9, 1, 2, 77, opacity);
        wide.draw_rectangle(-3, 5, 20, 70, ink, opacity).draw_ellipse(30, 20, 14.5f, 6, 1, 2, paper, opacity);
        wide.draw_line(-5, 40, 70, 3, ink, 0xF0F0F0F0u, opacity).draw_rectangle(2, 2, 0, 1, 9, 9, 1, 2, T(77), opacity);
        // The text starts left of the image and contains a tab and a line break, so clipping and
        // layout must agree as well as the glyphs.
        bytes.draw_text("Tavik\tKolvex\nGet Ready ?", -4, 6, byte_ink, byte_paper, 13);
        wide.draw_text("Tavik\tKolvex\nGet Ready ?", -4, 6, ink, paper, 13);
        // Text is compared with no background here, and with neither colour in the next pair of
        // calls; a null colour is accepted in both places.
        bytes.draw_text("Game Over !", 3, 30, byte_ink, nullptr, 20);
        wide.draw_text("Game Over !", 3, 30, ink, nullptr, 20);
        bytes.draw_text("no colour", 0, 0, nullptr, nullptr, 9);
        wide.draw_text("no colour", 0, 0, nullptr, nullptr, 9);
        EXPECT_EQ(values_of(wide), values_of(converted<T>(bytes))) << "opacity " << opacity;
    }
    // An empty image becomes one just large enough, as unsigned char does.
    Bytes sized;
    sized.draw_text("Score : 3/80", 2, 1, byte_ink, byte_paper, 16);
    Tavik<T> wide_sized;
    wide_sized.draw_text("Score : 3/80", 2, 1, ink, paper, 16);
    EXPECT_EQ(values_of(wide_sized), values_of(converted<T>(sized)));
    // The values are compared as a flat list that says nothing of the shape, so the channel count
    // is checked by itself.
    EXPECT_EQ(wide_sized.channels, sized.channels);
    // Half opacity keeps the half, where the type can hold it.
    const T three[3] = {T(3), T(3), T(3)};
    // Half of 3 over a background of 0 is 1.5, which int truncates to 1.
    const double half = std::is_same_v<T, int> ? 1.0 : 1.5;
    Tavik<T> blended(4, 4, 1, 3, T(0));
    blended.draw_rectangle(0, 0, 3, 3, three, 0.5f);
    // The rectangle covers the whole image in all three channels, so any index would serve.
    EXPECT_EQ(double(blended.data[5]), half);
    Tavik<T> texts(40, 20, 1, 3, T(0));
    // Text and background have the same colour, so the first pixel becomes 1.5 whether or not the
    // glyph covers it.
    texts.draw_text("#", 0, 0, three, three, 13, 0.5f);
    EXPECT_EQ(double(texts.data[0]), half);
    Tavik<T> lines(4, 4, 1, 1, T(0));
    // The line stays in row 0 and the ellipse, of radius 1 around (2, 2), does not reach it. Each
    // pixel checked is therefore blended once; a second blend would turn 1.5 into 2.25.
    lines.draw_line(0, 0, 3, 0, three, 0xFFFFFFFFu, 0.5f).draw_ellipse(2, 2, 1, 1, 1, 0, three, 0.5f);
    EXPECT_EQ(double(lines.data[1]), half);
    EXPECT_EQ(double(lines.data[lines.offset(2, 2, 0, 0)]), half);
    EXPECT_THROW(blended.draw_text(nullptr, 0, 0, three, three, 13), TavikArgumentException);
    // A line needs a colour and throws without one, unlike draw_text above, which accepts null
    // colours but no null text.
    EXPECT_THROW(blended.draw_line(0, 0, 1, 1, nullptr), TavikArgumentException);
}
