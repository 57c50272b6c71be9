// Filled ellipses: the rows of the closed form, rotation, degenerate radii
// and axes, clipping, opacity and the colour check.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <utility>

#include "tavik/image/image.h"
#include "support/expect_message.h"

using namespace tavik_library;
using Image = Tavik<unsigned char>;

namespace {

std::string picture(const Image& image, uint32_t c = 0) {
    std::string text;
    for (uint32_t y = 0; y < image.height; ++y) {
        for (uint32_t x = 0; x < image.width; ++x) text += image.data[image.offset(x, y, 0, c)] ? '#' : '.';
        text += '\n';
    }
    return text;
}

using Pixels = std::set<std::pair<int, int>>;

Pixels painted(const Image& image) {
    Pixels pixels;
    for (uint32_t y = 0; y < image.height; ++y) {
        for (uint32_t x = 0; x < image.width; ++x) {
            if (image.data[image.offset(x, y, 0, 0)]) pixels.insert({int(x), int(y)});
        }
    }
    return pixels;
}

// First and last painted column of a row, checking that the row is one span.
std::pair<int, int> row_span(const Image& image, uint32_t y) {
    int first = -1, last = -1;
    for (uint32_t x = 0; x < image.width; ++x) {
        if (!image.data[image.offset(x, y, 0, 0)]) continue;
        if (first < 0) first = int(x);
        EXPECT_TRUE(last < 0 || last == int(x) - 1) << "row " << y << " is not one span";
        last = int(x);
    }
    return {first, last};
}

const unsigned char white[] = {255, 255, 255};
constexpr float infinite = std::numeric_limits<float>::infinity();
constexpr float not_a_number = std::numeric_limits<float>::quiet_NaN();

}  // namespace

TEST(DrawEllipse, DiscOfRadiusThreeSamplesRowsAQuarterPixelDown) {
    // The ball's disc. Row 7 lies outside (its D is negative) and still gets
    // the centre pixel.
    Image image(8, 8, 1, 3, 0);
    image.draw_ellipse(4, 4, 3.0f, 3.0f, 1.0f, 0.0f, white);
    const char* expected =
        "........\n"
        "..####..\n"
        ".######.\n"
        ".######.\n"
        ".######.\n"
        ".######.\n"
        "..####..\n"
        "....#...\n";
    for (uint32_t c = 0; c < 3; ++c) EXPECT_EQ(picture(image, c), expected) << "channel " << c;
}

TEST(DrawEllipse, RadiusAlongTheAxisAndAcrossIt) {
    Image image(40, 40, 1, 1, 0);
    image.draw_ellipse(20, 20, 10.0f, 2.0f, 0.0f, 1.0f, white);
    for (uint32_t y = 0; y < 40; ++y) {
        std::pair<int, int> expected{-1, -1};
        if (y >= 12 && y <= 28) expected = {18, 21};
        if (y == 10 || y == 11 || y == 29) expected = {19, 20};
        if (y == 30) expected = {20, 20};
        EXPECT_EQ(row_span(image, y), expected) << "row " << y;
    }
    // The axis only gives a direction: its length does not matter.
    Image scaled(40, 40, 1, 1, 0);
    scaled.draw_ellipse(20, 20, 10.0f, 2.0f, 0.0f, 250.0f, white);
    EXPECT_EQ(picture(scaled), picture(image));
}

TEST(DrawEllipse, RotatedEllipseLiesAlongItsAxis) {
    // A 45-degree ellipse: long along the diagonal (1, 1), short across it.
    Image image(31, 31, 1, 1, 0);
    image.draw_ellipse(15, 15, 12.0f, 3.0f, 1.0f, 1.0f, white);
    // Half height sqrt(76.5): rows 7 to 23, each one span.
    EXPECT_EQ(row_span(image, 6), std::make_pair(-1, -1));
    EXPECT_EQ(row_span(image, 7), std::make_pair(6, 10));
    EXPECT_EQ(row_span(image, 15), std::make_pair(11, 19));
    EXPECT_EQ(row_span(image, 23), std::make_pair(20, 23));
    EXPECT_EQ(row_span(image, 24), std::make_pair(-1, -1));
    for (uint32_t y = 8; y < 23; ++y) row_span(image, y);
    const Pixels pixels = painted(image);
    EXPECT_TRUE(pixels.count({22, 22}) && pixels.count({8, 8}));
    EXPECT_FALSE(pixels.count({8, 22}) || pixels.count({22, 8}));
}

TEST(DrawEllipse, DegenerateAxesAndRadii) {
    Image reference(20, 20, 1, 1, 0);
    reference.draw_ellipse(9, 9, 6.0f, 2.5f, 1.0f, 0.0f, white);
    struct Case {
        float r1, r2, ru, rv;
    };
    // A zero axis means the x axis; negative radii count by their size.
    for (const Case& c : {Case{6.0f, 2.5f, 0.0f, 0.0f}, Case{-6.0f, -2.5f, 3.0f, 0.0f}}) {
        Image image(20, 20, 1, 1, 0);
        image.draw_ellipse(9, 9, c.r1, c.r2, c.ru, c.rv, white);
        EXPECT_EQ(picture(image), picture(reference)) << c.r1 << " " << c.ru << "," << c.rv;
    }
    // Two zero radii and a NaN radius draw nothing, on any axis.
    for (const Case& c : {Case{0.0f, 0.0f, 1.0f, 0.0f}, Case{0.0f, -0.0f, 1.0f, 1.0f}, Case{not_a_number, 3.0f, 1.0f, 0.0f},
                          Case{3.0f, not_a_number, 1.0f, 1.0f}}) {
        Image image(20, 20, 1, 1, 0);
        image.draw_ellipse(9, 9, c.r1, c.r2, c.ru, c.rv, white);
        EXPECT_EQ(painted(image), Pixels{}) << c.r1 << " " << c.r2 << " " << c.ru << "," << c.rv;
    }
}

TEST(DrawEllipse, ZeroRadiusOnARotatedAxisDrawsAThinSegment) {
    // The segment through (20, 20) of half length 10 on the direction the
    // non-zero radius has: one pixel per row it crosses, at the segment's
    // position a quarter pixel below the row's top.
    struct Case {
        float r1, r2, ru, rv;
        int x_at_row_20;  // the segment's column at row 20
        int slope;        // columns per row
    };
    const Case cases[] = {
        {0.0f, 10.0f, 1.0f, 1.0f, 19, -1},   // across (1, 1): along (-1, 1)
        {10.0f, 0.0f, 1.0f, 1.0f, 20, 1},    // along (1, 1)
        {10.0f, 0.0f, 2.0f, -2.0f, 19, -1},  // along (1, -1)
        {0.0f, -10.0f, -1.0f, 1.0f, 20, 1},  // across (-1, 1): along (1, 1)
    };
    for (const Case& c : cases) {
        Image image(41, 41, 1, 1, 0);
        image.draw_ellipse(20, 20, c.r1, c.r2, c.ru, c.rv, white);
        Pixels expected;
        for (int y = 13; y <= 27; ++y) expected.insert({c.x_at_row_20 + c.slope * (y - 20), y});
        EXPECT_EQ(painted(image), expected) << c.r1 << " " << c.r2 << " " << c.ru << "," << c.rv;
    }
}

TEST(DrawEllipse, ExtremeArgumentsKeepTheirGeometry) {
    // Radii, axes and centres beyond what single precision or the image can
    // hold: the ellipse still covers what it geometrically covers.
    Image disc(10, 10, 1, 1, 0);
    disc.draw_ellipse(5, 5, 3.0f, 3.0f, 1.0f, 0.0f, white);
    Image everything(10, 10, 1, 1, 255), nothing(10, 10, 1, 1, 0), diagonal(10, 10, 1, 1, 0), strip(10, 10, 1, 1, 0);
    for (uint32_t i = 0; i < 10; ++i) diagonal.data[diagonal.offset(i, i, 0, 0)] = 255;
    strip.draw_rectangle(0, 3, 9, 6, white).draw_rectangle(5, 7, 5, 7, white);
    struct Case {
        int x0, y0;
        float r1, r2, ru, rv;
        const Image& expected;
    };
    const Case cases[] = {
        {5, 5, 3.0e38f, 3.0e38f, 1.0f, 0.0f, everything},
        {5, 5, infinite, infinite, 1.0f, 1.0f, everything},
        {5, 5, infinite, 2.0f, 1.0f, 0.0f, strip},  // half height 2; row 7 lies outside
        {5, 5, 1.0e30f, 1.0e-30f, 1.0f, 1.0f, diagonal},
        {5, 5, 3.0f, 3.0f, infinite, 1.0f, disc},       // the axis is x
        {5, 5, 3.0f, 3.0f, 1.0e30f, 1.0e30f, disc},     // its squares overflow
        {5, 5, 3.0f, 3.0f, 1.0e-30f, 0.0f, disc},       // its square is 0: the x axis
        {5, 5, 3.0f, 3.0f, not_a_number, 1.0f, disc},
        {INT_MAX, INT_MAX, 1.0e6f, 1.0e6f, 1.0f, 0.0f, nothing},
        {INT_MIN, INT_MIN, 5.0f, 5.0f, 1.0f, 0.0f, nothing},
        {INT_MIN, 5, 3.0e9f, 3.0e9f, 1.0f, 0.0f, everything},
    };
    for (const Case& c : cases) {
        Image image(10, 10, 1, 1, 0);
        image.draw_ellipse(c.x0, c.y0, c.r1, c.r2, c.ru, c.rv, white);
        EXPECT_EQ(picture(image), picture(c.expected))
            << c.x0 << "," << c.y0 << " radii " << c.r1 << " " << c.r2 << " axis " << c.ru << "," << c.rv;
    }
}

TEST(DrawEllipse, OpacityBlendsEverySpan) {
    Image image(8, 8, 1, 2, 200);
    const unsigned char color[] = {100, 0};
    image.draw_ellipse(4, 4, 3.0f, 3.0f, 1.0f, 0.0f, color, 0.5f);
    Image shape(8, 8, 1, 1, 0);
    shape.draw_ellipse(4, 4, 3.0f, 3.0f, 1.0f, 0.0f, white);
    for (uint32_t y = 0; y < 8; ++y) {
        for (uint32_t x = 0; x < 8; ++x) {
            const bool inside = shape.data[shape.offset(x, y, 0, 0)] != 0;
            EXPECT_EQ(image.data[image.offset(x, y, 0, 0)], inside ? 150 : 200);
            EXPECT_EQ(image.data[image.offset(x, y, 0, 1)], inside ? 100 : 200);
        }
    }
    Image unchanged(8, 8, 1, 1, 7);
    unchanged.draw_ellipse(4, 4, 3.0f, 3.0f, 1.0f, 0.0f, color, 0.0f);
    EXPECT_TRUE(std::all_of(unchanged.data, unchanged.data + unchanged.size(), [](unsigned char v) { return v == 7; }));
}

TEST(DrawEllipse, OnlySliceZeroIsDrawn) {
    Image image(8, 8, 2, 1, 0);
    image.draw_ellipse(4, 4, 3.0f, 3.0f, 1.0f, 0.0f, white);
    for (uint32_t i = image.offset(0, 0, 1, 0); i < image.size(); ++i) ASSERT_EQ(image.data[i], 0) << i;
    EXPECT_EQ(image.data[image.offset(4, 4, 0, 0)], 255);
}

TEST(DrawEllipse, NullColourIsRefusedUnlessTheImageIsEmpty) {
    Image empty;
    empty.draw_ellipse(1, 1, 2.0f, 2.0f, 1.0f, 0.0f, nullptr);
    Image image(4, 4, 1, 1, 0);
    EXPECT_TAVIK_THROW(image.draw_ellipse(1, 1, 2.0f, 2.0f, 1.0f, 0.0f, nullptr), TavikArgumentException,
                       "Tavik<unsigned char>::draw_ellipse : Specified color is (null).");
    EXPECT_EQ(painted(image), Pixels{});
}

TEST(DrawEllipse, ThreadsDrawingAtOnceKeepTheirOwnColours) {
    // Each call keeps its span state to itself: two threads drawing many
    // ellipses in different colours and opacities never mix them.
    auto draw = [](unsigned char value, float opacity, Image& image) {
        const unsigned char color[] = {value, value};
        for (int i = 0; i < 400; ++i) image.draw_ellipse(8, 8, 7.0f, 5.0f, 1.0f, 2.0f, color, opacity);
    };
    Image first(16, 16, 1, 2, 0), second(16, 16, 1, 2, 0);
    std::thread other([&] { draw(40, 1.0f, first); });
    draw(90, -0.0f, second);
    other.join();
    Image expected_first(16, 16, 1, 2, 0), expected_second(16, 16, 1, 2, 0);
    draw(40, 1.0f, expected_first);
    draw(90, -0.0f, expected_second);
    EXPECT_TRUE(std::equal(first.data, first.data + first.size(), expected_first.data));
    EXPECT_TRUE(std::equal(second.data, second.data + second.size(), expected_second.data));
}
