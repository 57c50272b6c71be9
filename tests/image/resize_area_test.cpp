// The area mode and the named modes: exact means on small rows, every shape
// in all four dimensions against the mean written out per element, linear
// where the image grows, the 64-bit sums of large boxes, and the names
// giving what the numbers give.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "tavik/image/image.h"
#include "support/image_values.h"

using namespace tavik_library;
using tavik_test::image_of;
using tavik_test::random_image;
using tavik_test::row_of;
using tavik_test::values_of;
using Image = Tavik<unsigned char>;
using Values = std::vector<unsigned char>;

namespace {

constexpr TavikInterpolation area = TavikInterpolation::area;

// The weight of source element k in target element i along an axis of s
// source and t target elements: the length of their overlap in units of 1/t
// of a source element; the weights of a target add up to s. An axis that
// does not shrink takes element i alone, with weight 1.
uint64_t overlap(uint32_t i, uint32_t k, uint32_t s, uint32_t t) {
    if (t >= s) return i == k ? 1 : 0;
    const uint64_t low = std::max(uint64_t{i} * s, uint64_t{k} * t);
    const uint64_t high = std::min(uint64_t{i + 1} * s, uint64_t{k + 1} * t);
    return high > low ? high - low : 0;
}

// The area mean written out per element over the whole source: shrinking
// axes only, the others kept; the mean rounded, halves upward.
Image reference_area_shrink(const Image& source, uint32_t w, uint32_t h, uint32_t d, uint32_t c) {
    const uint32_t s[4] = {source.width, source.height, source.depth, source.channels};
    const uint32_t t[4] = {std::min(w, s[0]), std::min(h, s[1]), std::min(d, s[2]), std::min(c, s[3])};
    uint64_t denominator = 1;
    for (int a = 0; a < 4; ++a) denominator *= t[a] < s[a] ? s[a] : 1;
    Image out(t[0], t[1], t[2], t[3]);
    for (uint32_t l = 0; l < t[3]; ++l)
        for (uint32_t k = 0; k < t[2]; ++k)
            for (uint32_t j = 0; j < t[1]; ++j)
                for (uint32_t i = 0; i < t[0]; ++i) {
                    uint64_t sum = 0;
                    for (uint32_t sc = 0; sc < s[3]; ++sc)
                        for (uint32_t sz = 0; sz < s[2]; ++sz)
                            for (uint32_t sy = 0; sy < s[1]; ++sy)
                                for (uint32_t sx = 0; sx < s[0]; ++sx) {
                                    const uint64_t weight = overlap(i, sx, s[0], t[0]) * overlap(j, sy, s[1], t[1]) *
                                                            overlap(k, sz, s[2], t[2]) * overlap(l, sc, s[3], t[3]);
                                    sum += weight * source.data[source.offset(sx, sy, sz, sc)];
                                }
                    out.data[out.offset(i, j, k, l)] = static_cast<unsigned char>((sum + denominator / 2) / denominator);
                }
    return out;
}

}  // namespace

TEST(ResizeArea, ShrinkingTakesTheRoundedMeanOfTheCoveredArea) {
    struct Case {
        Values source;
        uint32_t width;
        Values expected;
    };
    const Case cases[] = {
        {{0, 1, 2, 3}, 2, {1, 3}},              // means 0.5 and 2.5, halves upward
        {{10, 20, 30}, 2, {13, 27}},            // (10 + 20 / 2) / 1.5 and (20 / 2 + 30) / 1.5
        {{0, 255, 0, 255, 0, 255, 0}, 1, {109}},  // 765 / 7 = 109.3
        {{255, 255, 255, 255, 255, 255, 255}, 2, {255, 255}},
        {{200, 100, 50, 0, 0}, 3, {160, 50, 0}},  // (200 + 100 x 2/3) / (5/3), (100 / 3 + 50) / (5/3)
    };
    for (const Case& c : cases) {
        const Image source = row_of(c.source);
        const Image shrunk = source.get_resize(int(c.width), 1, 1, 1, area);
        EXPECT_EQ(values_of(shrunk), values_of(reference_area_shrink(source, c.width, 1, 1, 1)));
        EXPECT_EQ(values_of(shrunk), c.expected);
    }
}

TEST(ResizeArea, MatchesTheMeanWrittenOutOnRandomShapesInAllFourDimensions) {
    std::minstd_rand generator(30);
    auto extent = [&](uint32_t most) { return 1 + uint32_t(generator() % most); };
    for (int trial = 0; trial < 60; ++trial) {
        const uint32_t s[4] = {extent(23), extent(17), extent(5), extent(4)};
        // Each axis shrinks, stays or grows.
        uint32_t t[4];
        for (int a = 0; a < 4; ++a) t[a] = generator() % 4 == 0 ? s[a] + extent(3) : extent(s[a]);
        const Image source = random_image(s[0], s[1], s[2], s[3], unsigned(trial));
        SCOPED_TRACE(testing::Message() << s[0] << "x" << s[1] << "x" << s[2] << "x" << s[3] << " to " << t[0] << "x"
                                        << t[1] << "x" << t[2] << "x" << t[3]);
        const Image shrunk = reference_area_shrink(source, t[0], t[1], t[2], t[3]);
        for (const int border : {-1, 0, 1}) {
            // Along the axes that grow, linear interpolation of the shrunk image.
            const Image expected = shrunk.get_resize(int(t[0]), int(t[1]), int(t[2]), int(t[3]), 3, border);
            const Image result = source.get_resize(int(t[0]), int(t[1]), int(t[2]), int(t[3]), area, border);
            ASSERT_EQ(values_of(result), values_of(expected)) << "border " << border;
            ASSERT_EQ(result.width, t[0]);
            ASSERT_EQ(result.channels, t[3]);
        }
    }
}

TEST(ResizeArea, GrowingIsLinearAndLargeBoxesSumIn64Bits) {
    const Image small = random_image(5, 4, 2, 3, 7);
    for (const int border : {-1, 0, 1}) {
        EXPECT_EQ(values_of(small.get_resize(13, 9, 3, 3, area, border)),
                  values_of(small.get_resize(13, 9, 3, 3, 3, border)));
    }
    // A box of 4097 x 4099 elements: 255 times that passes 2^32.
    Image large(4097, 4099, 1, 1, 255);
    EXPECT_EQ(values_of(large.get_resize(1, 1, 1, 1, area)), Values({255}));
    // Rows of 0 and 254 in turn, one more of 0: the mean is 2049 x 254 / 4099.
    for (uint32_t y = 1; y < large.height; y += 2) std::fill_n(large.data + size_t{y} * large.width, large.width, 254);
    std::fill_n(large.data, large.width, 0);
    for (uint32_t y = 0; y < large.height; y += 2) std::fill_n(large.data + size_t{y} * large.width, large.width, 0);
    EXPECT_EQ(values_of(large.get_resize(1, 1, 1, 1, area)), Values({127}));  // 126.97
}

TEST(ResizeArea, NamedModesGiveWhatTheirNumbersGive) {
    const Image source = random_image(9, 7, 2, 3, 11);
    const TavikInterpolation names[] = {TavikInterpolation::crop_or_pad, TavikInterpolation::nearest,
                                        TavikInterpolation::tile,        TavikInterpolation::linear,
                                        TavikInterpolation::scatter,     TavikInterpolation::cubic_b_spline};
    for (uint32_t mode = 0; mode < 6; ++mode) {
        EXPECT_EQ(uint32_t(names[mode]), mode);
        for (const int border : {-1, 0, 1}) {
            EXPECT_EQ(values_of(source.get_resize(13, 4, 3, 3, names[mode], border)),
                      values_of(source.get_resize(13, 4, 3, 3, mode, border)))
                << "mode " << mode;
        }
        Image by_name = source, by_number = source;
        by_name.resize(4, 11, -100, 2, names[mode]);
        by_number.resize(4, 11, -100, 2, mode);
        EXPECT_EQ(values_of(by_name), values_of(by_number)) << "mode " << mode;
    }
    // The area mode has a name, not a number: numbers past 5 stay empty.
    EXPECT_TRUE(source.get_resize(3, 3, -100, -100, uint32_t(area)).is_empty());
    Image in_place = source;
    in_place.resize(3, 2, -100, -100, area);
    EXPECT_EQ(values_of(in_place), values_of(source.get_resize(3, 2, -100, -100, area)));
    EXPECT_EQ(values_of(source.get_resize(3, 2, 2, 3, area)), values_of(reference_area_shrink(source, 3, 2, 2, 3)));
}
