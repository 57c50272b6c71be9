// Plasma: the worked 2 x 2 example, the rectangle rules, slice 0 only, and
// calls that must return whatever the displacement.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "filters/random.h"
#include "image/image.h"

using namespace tavik_library;
using Image = Tavik<unsigned char>;
using Values = std::vector<unsigned char>;

namespace {

Values values_of(const Image& image) { return Values(image.data, image.data + image.size()); }

}  // namespace

TEST(Plasma, WorkedTwoByTwo) {
    // (0, 0) becomes 50, (0, 1) 227, (0, 0) 138, (1, 0) 177, then the centre
    // (0, 0) 0.25 x (227 + 138 + 177 + 255) = 199.25.
    Image image(2, 2, 1, 1);
    const Values start{0, 100, 200, 255};
    std::copy(start.begin(), start.end(), image.data);
    image.draw_plasma(0, 0, 1, 1, 1.0f, 0.0, 0.0);
    EXPECT_EQ(values_of(image), (Values{199, 177, 227, 255}));
}
