// One-pixel lines: the walk, clipping of either end, the pattern phase, the
// per-channel colour, opacity and the colour check.
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <utility>
#include <vector>

#include "tavik/image/image.h"
#include "support/expect_message.h"

using namespace tavik_library;
using Image = Tavik<unsigned char>;

namespace {

using Pixels = std::set<std::pair<int, int>>;

Pixels painted(const Image& image, uint32_t c = 0) {
    Pixels pixels;
    for (uint32_t y = 0; y < image.height; ++y) {
        for (uint32_t x = 0; x < image.width; ++x) {
            if (image.data[image.offset(x, y, 0, c)]) pixels.insert({int(x), int(y)});
        }
    }
    return pixels;
}

// A y_last below y_first gives the empty set, as in column(0, 0, -1). A step of 2 takes alternate
// rows: column(4, 5, 9, 2) is rows 5, 7 and 9.
Pixels column(int x, int y_first, int y_last, int step = 1) {
    Pixels pixels;
    for (int y = y_first; y <= y_last; y += step) pixels.insert({x, y});
    return pixels;
}

const unsigned char white[] = {255, 255, 255};

}  // namespace

TEST(DrawLine, PixelsOfTheWalkAndOfClippedEnds) {
    struct Case {
        int x0, y0, x1, y1;
        Pixels expected;
    };
    // The minor coordinate is rounded: from (0, 0) to (3, 1) it is 1/3 at x = 1, row 0, and 2/3 at
    // x = 2, row 1. A clipped line is walked between its cut ends: (-5, 0) to (5, 10) becomes (0,
    // 5) to (5, 9), 4 rows over 5 columns, so columns 2 and 3 (rises of 1.6 and 2.4) both land in
    // row 7.
    const std::vector<Case> cases = {
        {0, 0, 3, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        {3, 1, 0, 0, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        {1, 1, 2, 5, {{1, 1}, {1, 2}, {2, 3}, {2, 4}, {2, 5}}},  // steep
        {6, 6, 6, 6, {{6, 6}}},
        {9, 0, 0, 9, column(0, 0, -1)},  // filled in below: the anti-diagonal
        // Clipping interpolates the cut end with truncating divisions.
        {-5, 0, 5, 10, {{0, 5}, {1, 6}, {2, 7}, {3, 7}, {4, 8}, {5, 9}}},
        {2, -3, 2, 20, column(2, 0, 9)},
        {INT_MIN, INT_MIN, INT_MAX, INT_MAX, {}},  // filled in below: the diagonal
        {-1, -1, -9, 12, {}},
        {10, 0, 12, 9, {}},
        {0, 10, 9, 10, {}},
        {INT_MAX, INT_MIN, INT_MAX, INT_MAX, {}},
    };
    // Taken by value because two cases get their expected pixels inserted here, picked out by
    // their start point.
    for (Case c : cases) {
        if (c.x0 == 9 && c.y0 == 0) {
            for (int i = 0; i < 10; ++i) c.expected.insert({9 - i, i});
        }
        // The coordinate differences of this case do not fit in an int, yet the diagonal must come
        // out exact.
        if (c.x0 == INT_MIN) {
            for (int i = 0; i < 10; ++i) c.expected.insert({i, i});
        }
        Image image(10, 10, 1, 1, 0);
        image.draw_line(c.x0, c.y0, c.x1, c.y1, white);
        EXPECT_EQ(painted(image), c.expected) << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1;
    }
}

TEST(DrawLine, PatternStartsAtTheEndWithTheSmallerMajorCoordinate) {
    struct Case {
        int x0, y0, x1, y1;
        uint32_t pattern;
        Pixels expected;
    };
    // 0xAAAAAAAA has its odd bits set, so the walk skips its first pixel and paints its second.
    // Over four pixels the starting end shows: from (0, 3) the painted ones are (1, 2) and (3, 0),
    // from (3, 0) they would be (2, 1) and (0, 3).
    const std::vector<Case> cases = {
        {4, 4, 4, 10, 0xAAAAAAAAu, column(4, 5, 9, 2)},
        {4, 10, 4, 4, 0xAAAAAAAAu, column(4, 5, 9, 2)},
        {10, 4, 4, 4, 0xAAAAAAAAu, {{5, 4}, {7, 4}, {9, 4}}},
        // 45 degrees is not steep: the walk goes by x, from (0, 3).
        {3, 0, 0, 3, 0xAAAAAAAAu, {{1, 2}, {3, 0}}},
        {0, 0, 0, 11, 0x00000005u, {{0, 0}, {0, 2}}},
        {0, 0, 0, 0, 0u, {}},
    };
    for (const Case& c : cases) {
        Image image(12, 12, 1, 1, 0);
        image.draw_line(c.x0, c.y0, c.x1, c.y1, white, c.pattern);
        EXPECT_EQ(painted(image), c.expected) << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1;
    }
    // Bit i % 32 of the pattern governs pixel i.
    Image image(40, 1, 1, 1, 0);
    image.draw_line(0, 0, 39, 0, white, 0x80000001u);
    EXPECT_EQ(painted(image), (Pixels{{0, 0}, {31, 0}, {32, 0}}));
}

TEST(DrawLine, EveryChannelTakesItsColourInSliceZeroOnly) {
    Image image(6, 4, 2, 3, 0);
    const unsigned char color[] = {10, 20, 30};
    image.draw_line(0, 3, 5, 0, color, 0xAAAAAAAAu);
    const Pixels expected = {{1, 2}, {3, 1}, {5, 0}};
    for (uint32_t c = 0; c < 3; ++c) {
        EXPECT_EQ(painted(image, c), expected);
        for (const auto& [x, y] : expected) EXPECT_EQ(image.data[image.offset(x, y, 0, c)], color[c]);
        // One slice is 6 x 4 = 24 elements, so this reads the whole of slice 1 in channel c.
        for (uint32_t i = image.offset(0, 0, 1, c); i < image.offset(0, 0, 1, c) + 24; ++i) EXPECT_EQ(image.data[i], 0);
    }
}

TEST(DrawLine, OpacityBlendsThePaintedPixels) {
    Image image(5, 1, 1, 1, 200);
    const unsigned char color[] = {100};
    image.draw_line(1, 0, 3, 0, color, 0xFFFFFFFFu, 0.5f);
    const std::vector<unsigned char> expected = {200, 150, 150, 150, 200};
    EXPECT_EQ(std::vector<unsigned char>(image.data, image.data + 5), expected);
    // A negative opacity adds the colour to the full old value and the sum keeps its low 8 bits:
    // 150 + 100 = 250, but 200 + 100 = 300 stores 44. The 150s come from the first line, so the
    // two draws must stay in this order.
    image.draw_line(0, 0, 4, 0, color, 0xFFFFFFFFu, -1.0f);
    const std::vector<unsigned char> added = {44, 250, 250, 250, 44};
    EXPECT_EQ(std::vector<unsigned char>(image.data, image.data + 5), added);
}

TEST(DrawLine, NullColourIsRefusedUnlessTheImageIsEmpty) {
    Image empty;
    // On an empty image the call returns without refusing the null colour.
    empty.draw_line(0, 0, 3, 3, nullptr);
    Image image(4, 4, 1, 1, 0);
    EXPECT_TAVIK_THROW(image.draw_line(0, 0, 3, 3, nullptr), TavikArgumentException,
                       "Tavik<unsigned char>::draw_line() : Specified color is (null)");
    EXPECT_EQ(painted(image), Pixels{});
}
