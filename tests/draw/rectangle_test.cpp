// Boxes in colour and single-value form: corner order, clipping, every slice
// and channel, the opacity rule and the colour check.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "tavik/image/image.h"
#include "support/expect_message.h"

using namespace tavik_library;
using Image = Tavik<unsigned char>;

namespace {

// Channel c of slice z as text, '#' where the element differs from `ground`.
std::string picture(const Image& image, unsigned char ground, uint32_t z = 0, uint32_t c = 0) {
    std::string text;
    for (uint32_t y = 0; y < image.height; ++y) {
        for (uint32_t x = 0; x < image.width; ++x) text += image.data[image.offset(x, y, z, c)] == ground ? '.' : '#';
        text += '\n';
    }
    return text;
}

const unsigned char white[] = {255, 255, 255};

}  // namespace

TEST(DrawRectangle, CornersInEitherOrderAndClipping) {
    struct Case {
        int x0, y0, x1, y1;
        const char* expected;
    };
    const Case cases[] = {
        {2, 1, 4, 2, ".....\n..###\n..###\n.....\n"},
        {4, 2, 2, 1, ".....\n..###\n..###\n.....\n"},
        {-3, 0, 1, 0, "##...\n.....\n.....\n.....\n"},
        {3, -9, 99, 1, "...##\n...##\n.....\n.....\n"},
        {INT_MIN, INT_MIN, INT_MAX, INT_MAX, "#####\n#####\n#####\n#####\n"},
        {5, 0, 7, 3, ".....\n.....\n.....\n.....\n"},
        {-1, -1, -5, 3, ".....\n.....\n.....\n.....\n"},
        {INT_MAX, INT_MAX, INT_MAX, INT_MAX, ".....\n.....\n.....\n.....\n"},
    };
    for (const Case& c : cases) {
        Image image(5, 4, 1, 1, 0);
        image.draw_rectangle(c.x0, c.y0, c.x1, c.y1, white);
        EXPECT_EQ(picture(image, 0), c.expected) << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1;
    }
}

TEST(DrawRectangle, ColourFormPaintsEverySliceWithItsChannelValue) {
    // The paddle's gradient bands: one row, 54 pixels, every slice.
    Image image(64, 8, 2, 3, 0);
    const Image color = Image::make_vector(12, 159, 155);
    image.draw_rectangle(4, 3, 57, 3, color.data);
    for (uint32_t c = 0; c < 3; ++c) {
        for (uint32_t z = 0; z < 2; ++z) {
            uint32_t painted = 0;
            for (uint32_t y = 0; y < 8; ++y) {
                for (uint32_t x = 0; x < 64; ++x) {
                    const unsigned char value = image.data[image.offset(x, y, z, c)];
                    const bool inside = y == 3 && x >= 4 && x <= 57;
                    EXPECT_EQ(value, inside ? color.data[c] : 0) << x << "," << y << "," << z << "," << c;
                    painted += inside;
                }
            }
            EXPECT_EQ(painted, 54u);
        }
    }
}

TEST(DrawRectangle, SingleValueFormFillsAFourDimensionalBox) {
    Image image(3, 2, 3, 3, 0);
    image.draw_rectangle(1, 1, 2, 1, 9, 1, 1, 5, 7);  // x 1 to 2 of row 1, slices 1 and 2, channels 1 and 2
    for (uint32_t c = 0; c < 3; ++c) {
        for (uint32_t z = 0; z < 3; ++z) {
            const bool in_box = c >= 1 && z >= 1;
            EXPECT_EQ(picture(image, 0, z, c), in_box ? "...\n.##\n" : "...\n...\n") << "z " << z << " c " << c;
        }
    }
    image.draw_rectangle(0, 0, 0, 3, 2, 1, 2, 9, 1);  // channel range wholly outside
    EXPECT_EQ(picture(image, 0, 0, 0), "...\n...\n");
}

TEST(DrawRectangle, OpacityWeightsTheColourAgainstTheOldValue) {
    struct Case {
        float opacity;
        unsigned char expected;
    };
    // Old value 200, colour 100. Negative opacities add on top of the full
    // old value, and the sum keeps its low 8 bits: 200 + 100 = 300 stores 44,
    // and 3e9 + 200, beyond the 32-bit range, stores 200.
    const Case cases[] = {{1.0f, 100}, {7.5f, 100}, {0.5f, 150}, {0.25f, 175}, {0.0f, 200},
                          {-0.5f, 250}, {-1.0f, 44}, {-3.0e7f, 200}};
    for (const Case& c : cases) {
        Image image(4, 3, 1, 1, 200);
        const unsigned char color[] = {100};
        image.draw_rectangle(1, 1, 2, 1, color, c.opacity);
        for (uint32_t x = 0; x < 4; ++x) {
            EXPECT_EQ(image.data[image.offset(x, 1, 0, 0)], x == 1 || x == 2 ? c.expected : 200) << c.opacity;
            EXPECT_EQ(image.data[image.offset(x, 0, 0, 0)], 200);
        }
    }
}

TEST(DrawRectangle, NullColourIsRefusedEvenOnAnEmptyImage) {
    const std::string message = "Tavik<unsigned char>::draw_rectangle : specified color is (null)";
    Image empty;
    EXPECT_TAVIK_THROW(empty.draw_rectangle(0, 0, 1, 1, nullptr), TavikArgumentException, message);
    Image image(2, 2, 1, 1, 5);
    EXPECT_TAVIK_THROW(image.draw_rectangle(0, 0, 1, 1, nullptr), TavikArgumentException, message);
    EXPECT_EQ(picture(image, 5), "..\n..\n");
    empty.draw_rectangle(0, 0, 0, 0, 0, 0, 0, 0, 3);  // the single-value form on an empty image does nothing
    EXPECT_TRUE(empty.is_empty());
}
