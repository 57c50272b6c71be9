// The pseudo-random source: the classic sequence from a seed, draws in range.
#include <gtest/gtest.h>

#include "tavik/filters/random.h"

using namespace tavik_library;

TEST(Random, ClassicSequenceFromASeed) {
    // state = state * 214013 + 2531011, draw = bits 16 to 30 of the state.
    tavik::srand(1);
    EXPECT_EQ(tavik::rand(), 41);
    EXPECT_EQ(tavik::rand(), 18467);
    EXPECT_EQ(tavik::rand(), 6334);
    tavik::srand(0);
    EXPECT_EQ(tavik::rand(), 38);
    for (int i = 0; i < 10000; ++i) {
        const int draw = tavik::rand();
        ASSERT_GE(draw, 0);
        ASSERT_LE(draw, tavik::rand_max);
    }
}
