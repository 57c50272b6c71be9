// Recursive Gaussian: exact lines, the axis rules, errors, and every line of
// a volume filtered as if it stood alone.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "tavik/image/image.h"
#include "support/image_values.h"
#include "support/expect_message.h"

using namespace tavik_library;
using tavik_test::row_of;
using tavik_test::values_of;
using tavik_test::random_image;
using Image = Tavik<unsigned char>;
using Values = std::vector<unsigned char>;

namespace {

// The recursion in its plain form, one line at a time: coefficients from
// single-precision values, both passes in double precision, their sum
// truncated and its low 8 bits kept.
void plain_deriche(Image& image, float sigma, char axis) {
    const float alpha = sigma > 0 ? float(double{1.695f} / sigma) : 20.0f;
    const float ea = float(std::exp(double{alpha})), ema = float(std::exp(-double{alpha}));
    const float ema2 = float(double{ema} * ema);
    double a0 = 1, a1 = 0, a2 = 0, a3 = 0, coefp = 1, coefn = 0;
    const double b1 = float(2.0 * ema), b2 = -ema2;
    if (std::isfinite(ea)) {
        const float k = float((1.0 - ema) * (1.0 - ema) / (1.0 + 2.0 * alpha * ema - ema2));
        a0 = k;
        a1 = float(double{k} * ema * (alpha - 1.0));
        a2 = float(double{k} * ema * (alpha + 1.0));
        a3 = float(-double{k} * ema2);
        const float n = float(double{k} * (ea + double{alpha} * ea - 1.0) / ((ea - 1.0) * (ea - 1.0)));
        coefn = n;
        coefp = float(double{k} + n);
    }
    const uint32_t n = axis == 'x' ? image.width : axis == 'y' ? image.height : image.depth;
    const size_t step = axis == 'x' ? 1 : axis == 'y' ? image.width : size_t{image.width} * image.height;
    if (n < 2) return;
    std::vector<double> y(n);
    for (size_t start = 0; start < image.size(); ++start) {
        if ((start / step) % n != 0) continue;
        unsigned char* const line = image.data + start;
        const auto x = [&](uint32_t i) { return double(line[i * step]); };
        y[0] = coefp * x(0);
        y[1] = a0 * x(1) + coefn * x(0);
        for (uint32_t i = 2; i < n; ++i) y[i] = a0 * x(i) + a1 * x(i - 1) + b1 * y[i - 1] + b2 * y[i - 2];
        double c1 = coefn * x(n - 1), c2 = c1;
        y[n - 1] += c1;
        y[n - 2] += c1;
        for (uint32_t i = n - 2; i-- > 0;) {
            const double c = a2 * x(i + 1) + a3 * x(i + 2) + b1 * c1 + b2 * c2;
            c2 = c1;
            c1 = c;
            y[i] += c;
        }
        for (uint32_t i = 0; i < n; ++i) line[i * step] = uint8_t(int64_t(y[i]));
    }
}

}  // namespace

TEST(Deriche, MatchesThePlainRecursionOnEveryAxis) {
    // Odd sizes, partial blocks of every width, thin images and every channel
    // count, random values.
    struct Size {
        uint32_t width, height, depth, channels;
    };
    // Lines of 2 to 7 elements meet the start and end of both passes at
    // once; 1 to 3 lines left after blocks of 16, 8 and 4, or 5 to 7 in all;
    // lines that are rows along y or z because the axes before have length
    // 1; lines 1024 or more apart, taken in strips; blocks of lines 2,048
    // long, with 4 left over; a long line whose first half is kept whole;
    // lines long enough to be filtered in segments: the
    // shortest, an odd length, one with a segment more above the middle
    // than below it, four side by side in the image rather than in a tile,
    // and three or four rows (channels of a thin image) moved through the
    // tile as the chains reach them.
    const Size sizes[] = {{37, 45, 3, 2}, {1, 301, 1, 1},  {301, 1, 1, 3}, {16, 70, 1, 3},    {17, 33, 2, 4},
                          {2, 2, 2, 1},   {63, 7, 5, 1},   {8, 129, 1, 2}, {5, 3, 40, 1},     {4, 6, 7, 3},
                          {13, 5, 1, 2},  {3, 9, 4, 1},    {2, 50, 1, 2},  {1, 1, 40, 3},     {1, 2, 3, 2},
                          {9, 3, 2, 1},   {19, 141, 1, 1}, {150, 9, 1, 1}, {1030, 5, 1, 1},  {35, 30, 5, 1},
                          {1, 33000, 1, 3}, {140001, 1, 1, 2}, {131072, 1, 1, 1}, {1, 132131, 1, 1},
                          {5, 131100, 1, 1}, {1, 131077, 1, 3}, {131073, 2, 1, 2}, {20, 2048, 1, 1}};
    for (const Size& size : sizes) {
        const Image picture = random_image(size.width, size.height, size.depth, size.channels, size.width + 3);
        for (char axis : {'x', 'y', 'z'}) {
            // Up to sigmas whose feedback taps are so close to 1 that sums
            // cannot be bounded in advance.
            for (float sigma : {0.0f, 0.5f, 0.7f, 1.0f, 3.0f, 8.0f, 40.0f, 1.0e7f}) {
                Image fast = picture, plain = picture;
                fast.deriche(sigma, axis);
                plain_deriche(plain, sigma, axis);
                ASSERT_EQ(values_of(fast), values_of(plain)) << size.width << " x " << size.height << " x "
                                                             << size.depth << " x " << size.channels << ", axis "
                                                             << axis << ", sigma " << sigma;
            }
        }
    }
}

TEST(Deriche, ExactLines) {
    struct Case {
        Values input;
        float sigma;
        Values expected;
    };
    const Case cases[] = {
        {{0, 0, 0, 0, 255, 0, 0, 0, 0, 0}, 1.0f, {0, 4, 15, 52, 106, 52, 15, 4, 0, 0}},
        {{10, 20}, 1.0f, {12, 17}},
        // A flat line loses one: coefp + coefn falls just short of 1 in single
        // precision and the sum is truncated. At sigma 0 (alpha 20) it holds.
        {Values(12, 100), 1.0f, Values(12, 99)},
        {Values(12, 100), 0.5f, Values(12, 99)},
        {Values(12, 100), 3.0f, Values(12, 99)},
        {Values(12, 100), 0.0f, Values(12, 100)},
        // k = 0.99999991 at sigma 0: a peak over low neighbours drops by one.
        {{7, 250, 3, 0, 255}, 0.0f, {7, 249, 3, 0, 254}},
        // Below sigma 0.019 e^alpha overflows single precision; the limits of
        // the coefficients keep the line as it is.
        {{7, 250, 3, 0, 255}, 0.01f, {7, 250, 3, 0, 255}},
        {{7, 250, 3, 0, 255}, 1.0e-40f, {7, 250, 3, 0, 255}},
    };
    for (const Case& c : cases) {
        Image image = row_of(c.input);
        image.deriche(c.sigma, 'x');
        EXPECT_EQ(values_of(image), c.expected) << "sigma " << c.sigma << ", " << c.input.size() << " elements";
    }
}

TEST(Deriche, AxisLetters) {
    const Image impulse = row_of({0, 0, 0, 0, 255, 0, 0, 0, 0, 0});
    Image upper = impulse;
    upper.deriche(1.0f, 'X');
    EXPECT_EQ(values_of(upper), (Values{0, 4, 15, 52, 106, 52, 15, 4, 0, 0}));
    // Along an axis of length 1 nothing changes.
    for (char axis : {'y', 'Y', 'z', 'Z'}) {
        Image image = impulse;
        image.deriche(1.0f, axis);
        EXPECT_EQ(values_of(image), values_of(impulse)) << axis;
    }
    Image single = row_of({5});
    single.deriche(2.0f, 'x');
    EXPECT_EQ(values_of(single), Values{5});
}

TEST(Deriche, EveryLineIsFilteredOnItsOwn) {
    // Sizes that leave partial blocks; each line of each axis must come out
    // as that line alone filtered along x.
    const Image volume = random_image(37, 45, 3, 2, 11);
    for (char axis : {'x', 'y', 'z'}) {
        Image filtered = volume;
        filtered.deriche(2.5f, axis);
        const uint32_t n = axis == 'x' ? 37 : axis == 'y' ? 45 : 3;
        const uint32_t step = axis == 'x' ? 1 : axis == 'y' ? 37 : 37 * 45;
        int mismatches = 0;
        for (uint32_t start = 0; start < volume.size(); ++start) {
            const uint32_t position = (start / step) % n;  // index along the axis
            if (position != 0) continue;
            Values alone;
            for (uint32_t i = 0; i < n; ++i) alone.push_back(volume.data[start + i * step]);
            Image reference = row_of(alone);
            reference.deriche(2.5f, 'x');
            for (uint32_t i = 0; i < n; ++i) mismatches += filtered.data[start + i * step] != reference.data[i];
        }
        EXPECT_EQ(mismatches, 0) << "axis " << axis;
    }
}

TEST(Deriche, BlurFiltersEachAxisWithAPositiveSigmaInTurn) {
    const Image picture = random_image(40, 36, 3, 3, 5);
    Image blurred = picture;
    blurred.blur(1.0f, 8.0f, 0.0f);
    Image expected = picture;
    expected.deriche(1.0f, 'x').deriche(8.0f, 'y');
    EXPECT_EQ(values_of(blurred), values_of(expected));

    Image all = picture;
    all.blur(0.5f, 2.0f, 1.5f);
    expected = picture;
    expected.deriche(0.5f, 'x').deriche(2.0f, 'y').deriche(1.5f, 'z');
    EXPECT_EQ(values_of(all), values_of(expected));

    Image untouched = picture;
    untouched.blur(-1.0f, -1.0f, -1.0f).blur(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(values_of(untouched), values_of(picture));
}

TEST(Deriche, BadArgumentsLeaveTheImageUnchanged) {
    Image image = row_of({1, 2, 3});
    EXPECT_TAVIK_THROW(image.deriche(-1.0f, 'x'), TavikArgumentException,
                       "Tavik<unsigned char>::deriche() : Bad arguments (sigma=-1, order=0)");
    EXPECT_TAVIK_THROW(image.deriche(-0.5f, 'w'), TavikArgumentException,
                       "Tavik<unsigned char>::deriche() : Bad arguments (sigma=-0.5, order=0)");
    EXPECT_TAVIK_THROW(image.deriche(1.0f, 'w'), TavikArgumentException,
                       "Tavik<unsigned char>::deriche() : unknow axe 'w', must be 'x','y' or 'z'");
    EXPECT_TAVIK_THROW(image.deriche(1.0f, 'W'), TavikArgumentException,
                       "Tavik<unsigned char>::deriche() : unknow axe 'W', must be 'x','y' or 'z'");
    EXPECT_EQ(values_of(image), (Values{1, 2, 3}));

    // An empty image returns before any argument is looked at.
    Image empty;
    empty.deriche(-1.0f, 'w');
    empty.blur(-1.0f, 2.0f, 3.0f);
    EXPECT_TRUE(empty.is_empty());
}
