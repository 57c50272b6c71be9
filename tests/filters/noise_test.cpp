// Noise: the clock seeding, the amplitude rules, the clamp and the order of
// the draws.
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <functional>
#include <vector>

#include "tavik/filters/random.h"
#include "tavik/image/image.h"
#include "support/image_values.h"

using namespace tavik_library;
using tavik_test::values_of;
using Image = Tavik<unsigned char>;
using Values = std::vector<unsigned char>;

namespace {

uint32_t clock_seed() { return uint32_t(uint64_t(std::time(nullptr))); }

// Runs `call` within one second of the clock and returns the seed it saw,
// so the caller can replay its draws.
uint32_t within_one_second(const std::function<void()>& call) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const uint32_t before = clock_seed();
        call();
        if (clock_seed() == before) return before;
    }
    ADD_FAILURE() << "the clock kept turning over";
    return 0;
}

// Noise by the definition: one draw per element, the last element first.
Values reference_noise(Values values, uint32_t seed, double amplitude) {
    tavik::srand(seed);
    for (size_t i = values.size(); i-- > 0;) {
        const double v = (1 - 2 * tavik::rand() / 32767.0) * amplitude + values[i];
        values[i] = static_cast<unsigned char>(v > 255 ? 255 : v < 0 ? 0 : v);
    }
    return values;
}

}  // namespace

TEST(Noise, ExactDrawsLastElementFirst) {
    struct Case {
        const char* name;
        Values values;
        double sigma;
        double amplitude;
    };
    const Case cases[] = {
        {"positive sigma", {0, 10, 128, 250, 255, 3}, 20.0, 20.0},
        // -10 % of the range 50..250 is an amplitude of 20.
        {"percentage of the range", {50, 90, 250, 130, 200, 60}, -10.0, 20.0},
    };
    for (const Case& c : cases) {
        Image image(3, 2, 1, 1);
        std::copy(c.values.begin(), c.values.end(), image.data);
        Image noisy;
        const uint32_t seed = within_one_second([&] {
            noisy = image;
            noisy.noise(c.sigma);
        });
        EXPECT_EQ(values_of(noisy), reference_noise(c.values, seed, c.amplitude)) << c.name;
    }
}

TEST(Noise, RangesOnFlatPictures) {
    Image black(64, 64, 1, 3, 0);
    black.noise(20);
    Image white(64, 64, 1, 3, 255);
    white.noise(20);
    int zeros = 0;
    for (uint32_t i = 0; i < black.size(); ++i) {
        EXPECT_LE(black.data[i], 20);
        EXPECT_GE(white.data[i], 235);
        zeros += black.data[i] == 0;
    }
    // The negative half of the draws clamps to 0.
    EXPECT_NEAR(zeros, black.size() / 2, black.size() / 20);
}

TEST(Noise, SeedingAndAmplitudesThatChangeNothing) {
    // sigma 0 still seeds from the clock.
    Image image(4, 4, 1, 1, 77);
    tavik::srand(12345);
    int first_draw = -1;
    const uint32_t seed = within_one_second([&] {
        image.noise(0);
        first_draw = tavik::rand();
    });
    tavik::srand(seed);
    EXPECT_EQ(first_draw, tavik::rand());
    EXPECT_EQ(values_of(image), Values(16, 77));

    // An empty image does not even seed.
    tavik::srand(12345);
    const int expected = tavik::rand();
    tavik::srand(12345);
    Image empty;
    empty.noise(20);
    EXPECT_EQ(tavik::rand(), expected);

    // A percentage of a flat image's range is 0; a NaN amplitude (also an
    // infinite percentage of a flat image) leaves the values as they are.
    for (double sigma : {-50.0, std::nan(""), -double(INFINITY)}) {
        Image flat(4, 4, 1, 1, 77);
        flat.noise(sigma);
        EXPECT_EQ(values_of(flat), Values(16, 77)) << sigma;
    }
    Image infinite(2, 2, 1, 1, 77);
    infinite.noise(INFINITY);
    for (uint32_t i = 0; i < infinite.size(); ++i) EXPECT_TRUE(infinite.data[i] == 0 || infinite.data[i] == 255);
}
