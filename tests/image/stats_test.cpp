// sum and TavikStats: extremes with their positions and tie rule, mean,
// variance, and the empty-image errors.
#include <gtest/gtest.h>

#include <vector>

#include "tavik/image/stats.h"
#include "support/expect_message.h"

using namespace tavik_library;
using Image = Tavik<unsigned char>;

namespace {

Image row(std::vector<unsigned char> values) {
    Image image(static_cast<uint32_t>(values.size()), 1, 1, 1);
    std::copy(values.begin(), values.end(), image.data);
    return image;
}

}  // namespace

TEST(Stats, ExtremesMeanAndVarianceOfARow) {
    const Image image = row({3, 1, 1, 5});
    // The flag decides whether the variance is computed; without it the field reads 0, while the
    // mean and extremes are the same.
    const TavikStats with(image, true), without(image, false);
    EXPECT_EQ(with.min, 1.0);
    EXPECT_EQ(with.min_x, 2);
    EXPECT_EQ(with.max, 5.0);
    EXPECT_EQ(with.max_x, 3);
    EXPECT_EQ(with.mean, 2.5);
    // Squared deviations from 2.5 are 0.25, 2.25, 2.25 and 6.25, 11 in all, divided by the count
    // less one.
    EXPECT_EQ(with.variance, 11.0 / 3.0);
    EXPECT_EQ(without.variance, 0.0);
    EXPECT_EQ(without.mean, 2.5);
    EXPECT_EQ(image.sum(), 10.0);
    for (const TavikStats* stats : {&with, &without}) {
        EXPECT_EQ(stats->min_extra, -1);
        EXPECT_EQ(stats->max_extra, -1);
    }
}

// An extreme held by element 0 stays there however often it recurs; otherwise its last position is
// reported. In {1, 1, 0, 0} the maximum 1 stays at 0, while the minimum 0, found at 2 and 3, gives
// 3.
TEST(Stats, TieGoesToTheFirstElementElseToTheLastOccurrence) {
    struct Case {
        std::vector<unsigned char> values;
        int min_x, max_x;
    };
    const Case cases[] = {
        {{1, 1, 0, 0}, 3, 0},
        {{0, 2, 0, 2}, 0, 3},
        {{5, 5, 5}, 0, 0},
        {{4, 0, 9, 0, 9, 4}, 3, 4},
    };
    for (const Case& c : cases) {
        const TavikStats stats(row(c.values), false);
        EXPECT_EQ(stats.min_x, c.min_x) << ::testing::PrintToString(c.values);
        EXPECT_EQ(stats.max_x, c.max_x) << ::testing::PrintToString(c.values);
    }
}

// With one element the count less one is 0, so the variance must come out as 0 instead of a
// division by zero.
TEST(Stats, OneElementHasNoVariance) {
    const TavikStats stats(Image(1, 1, 1, 1, 7), true);
    EXPECT_EQ(stats.min, 7.0);
    EXPECT_EQ(stats.max, 7.0);
    EXPECT_EQ(stats.mean, 7.0);
    EXPECT_EQ(stats.variance, 0.0);
    EXPECT_EQ(std::vector<int>({stats.min_x, stats.min_y, stats.min_z, stats.min_c, stats.max_x, stats.max_y,
                                stats.max_z, stats.max_c}),
              std::vector<int>(8, 0));
}

TEST(Stats, OffsetsSplitIntoAllFourCoordinates) {
    Image colour(2, 2, 1, 3, 10);
    colour.data[9] = 200;  // x 1, y 0, channel 2
    const TavikStats stats(colour, false);
    EXPECT_EQ(std::vector<int>({stats.max_x, stats.max_y, stats.max_z, stats.max_c}), std::vector<int>({1, 0, 0, 2}));

    Image volume(3, 2, 4, 2, 100);
    // Offset 2 + 3 x (1 + 2 x (3 + 4 x 1)) = 47, the last of 48 elements, so each coordinate sits
    // at its upper limit.
    volume.data[volume.offset(2, 1, 3, 1)] = 0;
    const TavikStats in_volume(volume, false);
    EXPECT_EQ(std::vector<int>({in_volume.min_x, in_volume.min_y, in_volume.min_z, in_volume.min_c}),
              std::vector<int>({2, 1, 3, 1}));
}

TEST(Stats, SumIsExactOverALargeImage) {
    // The total, 802160640, is far past 2^24, where a float running sum starts to lose units; the
    // exact comparisons would show that.
    const Image image(1024, 1024, 1, 3, 255);
    EXPECT_EQ(image.sum(), 255.0 * 1024 * 1024 * 3);
    const TavikStats stats(image, true);
    EXPECT_EQ(stats.mean, 255.0);
    EXPECT_EQ(stats.variance, 0.0);
}

TEST(Stats, EmptyImagesAreRefused) {
    Image empty;
    // The same empty image raises an instance error from its own method but an argument error when
    // handed to TavikStats.
    EXPECT_TAVIK_THROW(empty.sum(), TavikInstanceException,
                       "Tavik<unsigned char>::sum() : Instance object (0,0,0,0," + pointer_text(nullptr) + ") is empty.");
    EXPECT_TAVIK_THROW(TavikStats(empty, false), TavikArgumentException,
                       "TavikStats::TavikStats() : Specified input image (0,0,0,0," + pointer_text(nullptr) +
                           ") is empty.");
    // One zero dimension is enough to count as empty, even with width and height set.
    const Image zero_depth(3, 3, 0, 1);
    EXPECT_THROW(zero_depth.sum(), TavikInstanceException);
    EXPECT_THROW(TavikStats(zero_depth, true), TavikArgumentException);
}
