// Faults the fuzzer found, each reduced to the call that showed it. The
// inputs that found them are in corpus/ under the same names.
#include <gtest/gtest.h>

#include <climits>
#include <limits>

#include "tavik/image/image.h"
#include "tavik/image/list.h"
#include "tavik/image/pixel_math_p.h"
#include "tavik/filters/random.h"

namespace tavik_library {
namespace {

// text-pen-beyond-largest-coordinate: a tab, a newline or a letter moved the
// pen past INT_MAX, an overflow of the pen coordinate. Whatever lies past the
// largest coordinate is outside every image, so nothing is drawn and the
// image keeps its pixels.
TEST(Findings, TextPenPastTheLargestCoordinateDrawsNothing) {
    const unsigned char white[] = {255, 255, 255};
    struct Case {
        const char* text;
        int x0, y0;
    };
    for (const Case& c : {Case{"A\nA", 0, INT_MAX - 5}, Case{"AAAA", INT_MAX - 9, 0}, Case{"\t\tA", INT_MAX - 40, 0},
                          Case{"A\n\n\nA", INT_MIN, INT_MAX}}) {
        SCOPED_TRACE(c.text);
        Tavik<unsigned char> image(8, 8, 1, 3, 7);
        image.draw_text(c.text, c.x0, c.y0, white, nullptr, 13u);
        EXPECT_EQ(image.width, 8u);
        for (uint32_t i = 0; i < image.size(); ++i) ASSERT_EQ(image.data[i], 7) << i;
    }
}

// draw-image-huge-negative-opacity: the search for integer weights converted
// a weight of 1e30 or infinity to a 64-bit integer. Such weights take the
// plain blend: low 8 bits of |opacity| x sprite + target.
TEST(Findings, DrawImageBlendsWithHugeSpriteWeights) {
    const float infinity = std::numeric_limits<float>::infinity();
    for (const float opacity : {-1e30f, -65536.0f, -32768.0f, -infinity}) {
        SCOPED_TRACE(opacity);
        Tavik<unsigned char> image(4, 1, 1, 1, 5);
        Tavik<unsigned char> sprite(3, 1, 1, 1, 3);
        sprite.data[2] = 0;
        image.draw_image(sprite, 1, 0, 0, 0, opacity);
        const double weight = -opacity;
        EXPECT_EQ(image.data[0], 5);
        EXPECT_EQ(image.data[1], detail::low_8_bits(weight * 3 + 5));
        EXPECT_EQ(image.data[3], detail::low_8_bits(weight * 0 + 5));
    }
}

// plasma-huge-weight-redraws: with an opacity of -3.4e38 almost no draw
// brings a centre into 0..255, yet each centre was drawn again up to the
// redraw limit, and a plasma of a 463 x 84 picture took over half a minute.
// Such a centre is clamped at once: the plasma takes no more draws than one
// whose centres cannot be displaced at all.
TEST(Findings, PlasmaDoesNotRedrawCentresThatAlmostNoDrawCanPlace) {
    const auto draws_left_after = [](double scale, double offset) {
        Tavik<unsigned char> image(8, 8, 1, 1, 0);
        tavik::srand(7);
        image.draw_plasma(0, 0, 7, 7, -3.4e38f, scale, offset);
        for (uint32_t i = 0; i < image.size(); ++i) EXPECT_TRUE(image.data[i] == 0 || image.data[i] == 255) << i;
        return tavik::rand();
    };
    EXPECT_EQ(draws_left_after(-0.25, -11), draws_left_after(0, 0));
}

}  // namespace
}  // namespace tavik_library
