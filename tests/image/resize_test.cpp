// get_resize and resize: the six modes on small rows and planes with exact
// values, percentages, the empty and same-size cases, the double form, and
// views resized in place. Nearest and linear are also checked against a
// plain per-element formula on odd sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>
#include <vector>

#include "tavik/image/image.h"
#include "support/expect_message.h"
#include "support/image_values.h"

using namespace tavik_library;
using tavik_test::image_of;
using tavik_test::row_of;
using tavik_test::values_of;
using Image = Tavik<unsigned char>;
using Values = std::vector<unsigned char>;

namespace {

std::vector<uint32_t> dimensions(const Image& image) {
    return {image.width, image.height, image.depth, image.channels};
}

Image scrambled(uint32_t w, uint32_t h, uint32_t d, uint32_t c) {
    Image image(w, h, d, c);
    for (uint32_t i = 0; i < image.size(); ++i) image.data[i] = static_cast<unsigned char>((i * 151 + 17) ^ (i >> 2));
    return image;
}

// Nearest sampling written out per element.
Image reference_nearest(const Image& source, uint32_t w, uint32_t h, uint32_t d, uint32_t c) {
    Image out(w, h, d, c);
    for (uint32_t l = 0; l < c; ++l)
        for (uint32_t k = 0; k < d; ++k)
            for (uint32_t j = 0; j < h; ++j)
                for (uint32_t i = 0; i < w; ++i)
                    out.data[out.offset(i, j, k, l)] = source.data[source.offset(
                        i * source.width / w, j * source.height / h, k * source.depth / d, l * source.channels / c)];
    return out;
}

// One linear pass along x or y written out per element, straight from the
// rule: positions accumulated in float, the blend in double, truncated.
Image reference_linear_pass(const Image& source, uint32_t target, bool along_x, int border) {
    const uint32_t s = along_x ? source.width : source.height;
    if (s == target) return source.get_owned_copy();
    Image out(along_x ? target : source.width, along_x ? source.height : target, source.depth, source.channels);
    const float scale = border < 0 ? (target == 1 ? 0.0f : float(double(s - 1) / double(target - 1)))
                                   : float(double(s) / double(target));
    for (uint32_t c = 0; c < source.channels; ++c)
        for (uint32_t z = 0; z < source.depth; ++z)
            for (uint32_t line = 0; line < (along_x ? source.height : source.width); ++line) {
                float p = 0;
                for (uint32_t i = 0; i < target; ++i, p = p + scale) {
                    auto sample = [&](uint32_t k) {
                        return along_x ? source.data[source.offset(k, line, z, c)]
                                       : source.data[source.offset(line, k, z, c)];
                    };
                    unsigned char value;
                    if (s == 1) {
                        value = sample(0);
                    } else {
                        const int k = int(p);
                        const float t = p - float(k);
                        const double a = sample(k);
                        const double b = uint32_t(k) + 1 < s ? sample(k + 1) : (border != 0 ? a : 0.0);
                        value = static_cast<unsigned char>(int((1 - double(t)) * a + double(t) * b));
                    }
                    out.data[along_x ? out.offset(i, line, z, c) : out.offset(line, i, z, c)] = value;
                }
            }
    return out;
}

// The uniform cubic B-spline weight as the rule states it.
float reference_cubic_weight(float t) {
    auto positive = [](float u) { return u > 0 ? double(u) : 0.0; };
    const double a = positive(t + 2), b = positive(t + 1), c = positive(t), d = positive(t - 1);
    return float((a * a * a - 4 * (b * b * b) + 6 * (c * c * c) - 4 * (d * d * d)) / 6);
}

// Cubic resizing written out per element: accumulators restarted per row,
// slice and channel, 4 x 4 taps read one by one with the border rule.
Image reference_cubic(const Image& source, uint32_t w, uint32_t h, uint32_t d, uint32_t c, int border) {
    auto scale = [border](uint32_t from, uint32_t to) {
        if (border < 0) return to == 1 ? 0.0f : float(double(from - 1) / double(to - 1));
        return float(double(from) / double(to));
    };
    const float sx = scale(source.width, w), sy = scale(source.height, h);
    const float sz = scale(source.depth, d), sc = scale(source.channels, c);
    const int sw = int(source.width), sh = int(source.height);
    Image out(w, h, d, c);
    unsigned char* element = out.data;
    float pc = 0;
    for (uint32_t l = 0; l < c; ++l, pc = pc + sc) {
        float pz = 0;
        for (uint32_t k = 0; k < d; ++k, pz = pz + sz) {
            float py = 0;
            for (uint32_t j = 0; j < h; ++j, py = py + sy) {
                float px = 0;
                for (uint32_t i = 0; i < w; ++i, px = px + sx) {
                    float x = px, y = py;
                    if (border != 0) {
                        x = std::clamp(x, 0.0f, float(sw - 1));
                        y = std::clamp(y, 0.0f, float(sh - 1));
                    }
                    const int ix = int(std::floor(x)), iy = int(std::floor(y));
                    const float fx = x - float(ix), fy = y - float(iy);
                    int columns[4] = {ix - 1, ix, ix + 1, ix + 2}, rows[4] = {iy - 1, iy, iy + 1, iy + 2};
                    if (border != 0) {
                        columns[0] = std::max(ix - 1, 0);
                        columns[2] = std::min(ix + 1, sw - 1);
                        columns[3] = std::min(columns[2] + 1, sw - 1);
                        rows[0] = std::max(iy - 1, 0);
                        rows[2] = std::min(iy + 1, sh - 1);
                        rows[3] = std::min(rows[2] + 1, sh - 1);
                    }
                    const float wx[4] = {reference_cubic_weight(1 + fx), reference_cubic_weight(fx),
                                         reference_cubic_weight(1 - fx), reference_cubic_weight(2 - fx)};
                    const float wy[4] = {reference_cubic_weight(1 + fy), reference_cubic_weight(fy),
                                         reference_cubic_weight(1 - fy), reference_cubic_weight(2 - fy)};
                    double value = 0;
                    for (int r = 0; r < 4; ++r)
                        for (int q = 0; q < 4; ++q) {
                            if (columns[q] < 0 || columns[q] >= sw || rows[r] < 0 || rows[r] >= sh) continue;
                            value += double(wx[q]) * double(wy[r]) *
                                     source.data[source.offset(uint32_t(columns[q]), uint32_t(rows[r]), uint32_t(pz),
                                                               uint32_t(pc))];
                        }
                    *element++ = static_cast<unsigned char>(int(float(value)));
                }
            }
        }
    }
    return out;
}

}  // namespace

TEST(Resize, NearestMapsTargetColumnsToTruncatedSourceColumns) {
    EXPECT_EQ(values_of(row_of({10, 11, 12}).get_resize(6, 1)), Values({10, 10, 11, 11, 12, 12}));
    EXPECT_EQ(values_of(row_of({10, 11, 12, 13, 14, 15}).get_resize(4, 1)), Values({10, 11, 13, 14}));
    // Along every axis at once.
    const Image volume = scrambled(3, 2, 2, 3);
    const Image up = volume.get_resize(5, 3, 3, 2, 1);
    EXPECT_EQ(values_of(up), values_of(reference_nearest(volume, 5, 3, 3, 2)));
}

TEST(Resize, NearestAndGridPositionsDoNotWrapIn32Bits) {
    // 65535 x 70000 passes 2^32: a 32-bit product would pick wrong columns.
    const Image source = scrambled(70000, 1, 1, 1);
    const Image narrower = source.get_resize(65536, 1, 1, 1, 1);
    const Image gridded = source.get_resize(65536, 1, 1, 1, 4);
    Values nearest(65536), grid(65536, 0);
    for (uint64_t x = 0; x < 65536; ++x) nearest[x] = source.data[x * 70000 / 65536];
    for (uint64_t x = 0; x < 70000; ++x) grid[x * 65536 / 70000] = source.data[x];
    EXPECT_EQ(values_of(narrower), nearest);
    EXPECT_EQ(values_of(gridded), grid);
}

TEST(Resize, NearestMatchesThePlainFormulaOnOddSizes) {
    const Image source = scrambled(13, 7, 1, 3);
    const uint32_t sizes[][2] = {{29, 15}, {5, 3}, {13, 22}, {1, 1}, {31, 7}, {6, 13}};
    for (const auto& size : sizes) {
        EXPECT_EQ(values_of(source.get_resize(int(size[0]), int(size[1]), -100, -100, 1)),
                  values_of(reference_nearest(source, size[0], size[1], 1, 3)))
            << size[0] << " x " << size[1];
    }
}

TEST(Resize, NoneMosaicAndGridOnRowsAndPlanes) {
    const Image square = image_of(2, 2, 1, 1, {1, 2, 3, 4});
    EXPECT_EQ(values_of(square.get_resize(3, 3, 1, 1, 0)), Values({1, 2, 0, 3, 4, 0, 0, 0, 0}));
    EXPECT_EQ(values_of(image_of(3, 3, 1, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9}).get_resize(2, 2, 1, 1, 0)),
              Values({1, 2, 4, 5}));
    EXPECT_EQ(values_of(row_of({1, 2}).get_resize(5, 1, 1, 1, 2)), Values({1, 2, 1, 2, 1}));
    EXPECT_EQ(values_of(square.get_resize(3, 3, 1, 2, 2)),
              Values({1, 2, 1, 3, 4, 3, 1, 2, 1, 1, 2, 1, 3, 4, 3, 1, 2, 1}));
    EXPECT_EQ(values_of(row_of({10, 20}).get_resize(4, 1, 1, 1, 4)), Values({10, 0, 20, 0}));
    EXPECT_EQ(values_of(row_of({1, 2, 3, 4}).get_resize(2, 1, 1, 1, 4)), Values({2, 4}));
    EXPECT_EQ(values_of(square.get_resize(4, 3, 1, 1, 4)), Values({1, 0, 2, 0, 3, 0, 4, 0, 0, 0, 0, 0}));
}

namespace {

// Modes none and grid written out per element: each source element at its
// own position, or at its scaled position in order (the last to land on an
// element wins); every other element 0.
Image reference_none_or_grid(const Image& source, uint32_t w, uint32_t h, uint32_t d, uint32_t c, bool scaled) {
    Image out(w, h, d, c, 0);
    const uint32_t target[4] = {w, h, d, c};
    for (uint32_t l = 0; l < source.channels; ++l)
        for (uint32_t k = 0; k < source.depth; ++k)
            for (uint32_t j = 0; j < source.height; ++j)
                for (uint32_t i = 0; i < source.width; ++i) {
                    uint64_t at[4] = {i, j, k, l};
                    const uint32_t extents[4] = {source.width, source.height, source.depth, source.channels};
                    bool inside = true;
                    for (int a = 0; a < 4; ++a) {
                        if (scaled) at[a] = at[a] * target[a] / extents[a];
                        inside = inside && at[a] < target[a];
                    }
                    if (inside) {
                        out.data[out.offset(uint32_t(at[0]), uint32_t(at[1]), uint32_t(at[2]), uint32_t(at[3]))] =
                            source.data[source.offset(i, j, k, l)];
                    }
                }
    return out;
}

}  // namespace

TEST(Resize, NoneAndGridMatchThePlainRuleOnEveryAxis) {
    const Image source = scrambled(7, 5, 4, 3);
    // Larger, smaller and equal along each axis, slices and channels included.
    const uint32_t sizes[][4] = {{11, 9, 6, 5}, {3, 2, 2, 2}, {7, 8, 1, 3}, {5, 5, 9, 1}, {16, 3, 4, 7}, {1, 1, 3, 2}};
    for (const auto& size : sizes) {
        for (const uint32_t mode : {0u, 4u}) {
            EXPECT_EQ(values_of(source.get_resize(int(size[0]), int(size[1]), int(size[2]), int(size[3]), mode)),
                      values_of(reference_none_or_grid(source, size[0], size[1], size[2], size[3], mode == 4)))
                << "mode " << mode << " to " << size[0] << " x " << size[1] << " x " << size[2] << " x " << size[3];
        }
    }
}

TEST(Resize, LinearEdgeRulesForEachBorderCondition) {
    const Image source = row_of({0, 100});
    struct Case {
        int border;
        Values expected;
    };
    const Case cases[] = {{-1, {0, 50, 100}}, {0, {0, 66, 66}}, {1, {0, 66, 100}}};
    for (const Case& c : cases) {
        EXPECT_EQ(values_of(source.get_resize(3, 1, 1, 1, 3, c.border)), c.expected) << "border " << c.border;
    }
    EXPECT_EQ(values_of(row_of({42}).get_resize(4, 1, 1, 1, 3)), Values(4, 42));
    EXPECT_EQ(values_of(row_of({10, 200}).get_resize(1, 1, 1, 1, 3, -1)), Values({10}));
    // Along y and then along channels on a column.
    const Image column = image_of(1, 2, 1, 1, {0, 100});
    EXPECT_EQ(values_of(column.get_resize(1, 3, 1, 1, 3)), Values({0, 50, 100}));
    EXPECT_EQ(values_of(column.get_resize(1, 2, 1, 3, 3, 0)), Values({0, 100, 0, 100, 0, 100}));
    // Along z and along channels between two samples, with each border rule.
    for (const Case& c : cases) {
        EXPECT_EQ(values_of(image_of(1, 1, 2, 1, {0, 100}).get_resize(1, 1, 3, 1, 3, c.border)), c.expected)
            << "depth, border " << c.border;
        EXPECT_EQ(values_of(image_of(1, 1, 1, 2, {0, 100}).get_resize(1, 1, 1, 3, 3, c.border)), c.expected)
            << "channels, border " << c.border;
    }
}

TEST(Resize, LinearTruncatesAfterEachAxis) {
    // Along x the rows 0,1 and 1,2 become 0,0,1 and 1,1,2 (0.5 and 1.5
    // truncated); the centre is then (0 + 1) / 2, truncated to 0, where one
    // blend of the unrounded values would give 1.
    const Image source = image_of(2, 2, 1, 1, {0, 1, 1, 2});
    EXPECT_EQ(values_of(source.get_resize(3, 3, 1, 1, 3)), Values({0, 0, 1, 0, 0, 1, 1, 1, 2}));
    // Odd sizes, and rows long enough for every block path of the passes.
    struct Case {
        uint32_t source_width, source_height, width, height;
    };
    const Case cases[] = {{13, 7, 29, 15}, {13, 7, 5, 3},   {13, 7, 13, 22},  {13, 7, 1, 1},
                          {13, 7, 40, 2},  {70, 9, 150, 37}, {150, 37, 70, 9}, {97, 3, 201, 3}};
    for (int border : {-1, 0, 1}) {
        for (const Case& c : cases) {
            const Image odd = scrambled(c.source_width, c.source_height, 1, 2);
            const Image expected =
                reference_linear_pass(reference_linear_pass(odd, c.width, true, border), c.height, false, border);
            EXPECT_EQ(values_of(odd.get_resize(int(c.width), int(c.height), -100, -100, 3, border)),
                      values_of(expected))
                << c.source_width << " x " << c.source_height << " to " << c.width << " x " << c.height
                << ", border " << border;
        }
    }
}

TEST(Resize, LinearPositionsDriftingPastTheEndReadNothingBeyondTheRow) {
    // 12 samples to 15379115: the scale is three quarters of a float step
    // near 11, so from 8 on every addition rounds up a whole step and the
    // positions run past the last sample, up to 13.3.
    const int target = 15379115;
    Image source = scrambled(12, 1, 1, 1);
    const Image wide = source.get_resize(target, 1, 1, 1, 3, -1);
    ASSERT_EQ(wide.width, uint32_t(target));
    // Beyond the end the edge sample repeats.
    EXPECT_EQ(wide.data[target - 1], source.data[11]);
}

TEST(Resize, CubicUsesTheSplineWeightsAndNeverOvershoots) {
    // Corner-aligned: positions 0, 0.5, 1, 1.5, 2. On a sample the weights
    // are 1/6, 2/3, 1/6, 0 (the edge repeated at x 0: 60 / 6 = 10); halfway
    // they are 1/48, 23/48, 23/48, 1/48.
    EXPECT_EQ(values_of(row_of({0, 60, 120}).get_resize(5, 1, 1, 1, 5, -1)), Values({10, 31, 60, 88, 110}));
    // Size ratio without a border: positions 0, 0.5 ... 2.5 and the outside
    // reads 0, the rows above and below a single row too, which keep 1/3 of
    // the weight: 2/3 of 60, 87.5, 100, 87.5, 60, 31.25.
    EXPECT_EQ(values_of(row_of({60, 120, 60}).get_resize(6, 1, 1, 1, 5, 0)), Values({40, 58, 66, 58, 40, 20}));
    const Image source = scrambled(9, 5, 1, 2);
    for (int border : {-1, 0, 1}) {
        const Image up = source.get_resize(23, 11, 1, 2, 5, border);
        ASSERT_EQ(dimensions(up), std::vector<uint32_t>({23, 11, 1, 2}));
        const unsigned char largest = *std::max_element(source.data, source.data + source.size());
        EXPECT_LE(*std::max_element(up.data, up.data + up.size()), largest) << "border " << border;
    }
    const Image uniform = Image(4, 4, 1, 1, 255).get_resize(7, 7, 1, 1, 5, -1);
    for (unsigned char v : values_of(uniform)) EXPECT_TRUE(v == 255 || v == 254) << int(v);
    // Depth is sampled by nearest position (slices 0, 0, 1), not blended.
    const Image planes = image_of(1, 1, 2, 1, {5, 9});
    EXPECT_EQ(values_of(planes.get_resize(1, 1, 3, 1, 5, -1)), Values({5, 5, 9}));
}

TEST(Resize, CubicMatchesThePlainRuleOnEveryAxisAndBorder) {
    const Image source = scrambled(9, 5, 3, 2);
    struct Size {
        uint32_t w, h, d, c;
    };
    // Enlarged, reduced, doubled (two targets per source column), thin.
    const Size sizes[] = {{23, 11, 3, 2}, {4, 3, 2, 3}, {9, 13, 5, 1}, {1, 1, 1, 1},
                          {17, 2, 3, 2},  {18, 10, 3, 2}, {1, 13, 1, 2}, {37, 1, 2, 1}};
    for (int border : {-1, 0, 1}) {
        for (const Size& size : sizes) {
            EXPECT_EQ(values_of(source.get_resize(int(size.w), int(size.h), int(size.d), int(size.c), 5, border)),
                      values_of(reference_cubic(source, size.w, size.h, size.d, size.c, border)))
                << size.w << " x " << size.h << " x " << size.d << " x " << size.c << ", border " << border;
        }
    }
    // Rows of several spans of columns with a few left over, more rows than
    // one block, and the right edge within 16 bytes of a group's samples.
    const Image wide = scrambled(150, 70, 1, 3);
    const Size wide_sizes[] = {{301, 141, 1, 3}, {300, 9, 1, 2}, {75, 35, 1, 3}, {151, 3, 1, 1}};
    for (int border : {-1, 0, 1}) {
        for (const Size& size : wide_sizes) {
            EXPECT_EQ(values_of(wide.get_resize(int(size.w), int(size.h), int(size.d), int(size.c), 5, border)),
                      values_of(reference_cubic(wide, size.w, size.h, size.d, size.c, border)))
                << "from 150 x 70 to " << size.w << " x " << size.h << " x " << size.c << ", border " << border;
        }
    }
}

TEST(Resize, PercentagesZerosAndModesBeyondTheLast) {
    const Image seven = scrambled(7, 2, 1, 1);
    EXPECT_EQ(seven.get_resize(-50, -100).width, 3u);
    const Image kept = seven.get_resize(-100, -100, -100, -100, 3);
    EXPECT_NE(kept.data, seven.data);
    EXPECT_EQ(values_of(kept), values_of(seven));
    EXPECT_EQ(scrambled(5, 1, 1, 1).get_resize(-10, 1).width, 1u);
    EXPECT_EQ(dimensions(seven.get_resize(-300, -150, -200, -100)), std::vector<uint32_t>({21, 3, 2, 1}));
    for (const Image& empty : {seven.get_resize(0, 2), seven.get_resize(2, 2, 0, 1), seven.get_resize(3, 3, 1, 1, 6)}) {
        EXPECT_TRUE(empty.is_empty());
        EXPECT_EQ(empty.data, nullptr);
    }
    // A percentage whose 32-bit product wraps (to 0 here) keeps its true
    // size, too large to allocate.
    EXPECT_THROW(scrambled(200, 1, 1, 1).get_resize(INT_MIN, 1), std::bad_alloc);
}

TEST(Resize, EmptySourceGivesZerosAndSameSizeGivesACopy) {
    const Image empty;
    const Image zeros = empty.get_resize(3, 2, 1, 2, 3);
    EXPECT_EQ(values_of(zeros), Values(12, 0));
    EXPECT_EQ(dimensions(zeros), std::vector<uint32_t>({3, 2, 1, 2}));

    Image owner = scrambled(3, 2, 1, 1);
    const Image copy = owner.get_resize(3, 2, 1, 1, 3);
    EXPECT_FALSE(copy.shared);
    EXPECT_NE(copy.data, owner.data);
    EXPECT_EQ(values_of(copy), values_of(owner));
    const Image view(owner.data, 3, 2, 1, 1);
    const Image same = view.get_resize(3, 2, 1, 1, 5);
    EXPECT_TRUE(same.shared);
    EXPECT_EQ(same.data, owner.data);
}

TEST(Resize, InPlaceTakesOverTheBufferOrCopiesIntoAView) {
    Image image = row_of({10, 11, 12});
    image.resize(6, 1);
    EXPECT_EQ(values_of(image), Values({10, 10, 11, 11, 12, 12}));
    image.resize(6, 1, 1, 1, 1);  // same size: nothing happens
    EXPECT_EQ(image.width, 6u);
    image.resize(8, 1, -100, -100, 0);
    EXPECT_EQ(values_of(image), Values({10, 10, 11, 11, 12, 12, 0, 0}));

    // A percentage that truncates to 0 empties the image in place.
    Image five = scrambled(5, 1, 1, 1);
    EXPECT_TRUE(five.resize(-10, 1).is_empty());
    Image zeroed = scrambled(5, 2, 1, 1);
    EXPECT_TRUE(zeroed.resize(3, 0).is_empty());

    // A view keeps its buffer: the result is copied in when the count agrees.
    Image owner = row_of({1, 2, 3, 4});
    Image view(owner.data, 4, 1, 1, 1);
    view.resize(2, 2, 1, 1, 1);
    EXPECT_TRUE(view.shared);
    EXPECT_EQ(view.data, owner.data);
    EXPECT_EQ(values_of(owner), Values({1, 3, 1, 3}));
    EXPECT_TAVIK_THROW(view.resize(3, 1), TavikArgumentException,
                       "Tavik<unsigned char>::assign() : Cannot assign image (3,1,1,1) to shared instance image "
                       "(4,1,1,1," + pointer_text(owner.data) + ").");
    EXPECT_EQ(values_of(owner), Values({1, 3, 1, 3}));
}

TEST(Resize, DoubleImagesSampleNearest) {
    Tavik<double> image(2, 1, 1, 3, 0.0);
    for (uint32_t i = 0; i < 6; ++i) image.data[i] = 0.5 + i;
    image.resize(4, 2);
    ASSERT_EQ(image.width, 4u);
    ASSERT_EQ(image.height, 2u);
    ASSERT_EQ(image.channels, 3u);
    std::vector<double> expected;
    for (int c = 0; c < 3; ++c)
        for (int y = 0; y < 2; ++y)
            for (double v : {0.5, 0.5, 1.5, 1.5}) expected.push_back(v + 2 * c);
    EXPECT_EQ(values_of(image), expected);

    EXPECT_EQ(values_of(Tavik<double>().get_resize(2, 1, 1, 1)), std::vector<double>(2, 0.0));
    // The mode is ignored: always nearest.
    EXPECT_EQ(values_of(image.get_resize(2, 1, 1, 1, 3)), std::vector<double>({0.5, 1.5}));
    EXPECT_TRUE(image.get_resize(0, 1).is_empty());
}
