// Erosion: the minimum over the masked neighbourhood with edges repeated,
// the reach of even masks, the cached square and the mask checks.
#include <gtest/gtest.h>

#include <random>
#include <thread>
#include <vector>

#include "tavik/image/image.h"
#include "support/image_values.h"
#include "support/expect_message.h"

using namespace tavik_library;
using tavik_test::image_of;
using tavik_test::values_of;
using tavik_test::random_image;
using Image = Tavik<unsigned char>;
using Values = std::vector<unsigned char>;

namespace {

// Erosion by the definition: every offset of the mask's reach, every
// coordinate clamped.
Image reference_erosion(const Image& image, const Image& mask) {
    Image result(image.width, image.height, image.depth, image.channels);
    const auto clamp = [](int64_t v, uint32_t size) { return uint32_t(std::clamp<int64_t>(v, 0, int64_t{size} - 1)); };
    for (uint32_t c = 0; c < image.channels; ++c)
        for (uint32_t z = 0; z < image.depth; ++z)
            for (uint32_t y = 0; y < image.height; ++y)
                for (uint32_t x = 0; x < image.width; ++x) {
                    unsigned char lowest = 255;
                    for (uint32_t mz = 0; mz < mask.depth; ++mz)
                        for (uint32_t my = 0; my < mask.height; ++my)
                            for (uint32_t mx = 0; mx < mask.width; ++mx) {
                                if (mask.data[mask.offset(mx, my, mz, 0)] == 0) continue;
                                const uint32_t sx = clamp(int64_t{x} + mx - mask.width / 2, image.width);
                                const uint32_t sy = clamp(int64_t{y} + my - mask.height / 2, image.height);
                                const uint32_t sz = clamp(int64_t{z} + mz - mask.depth / 2, image.depth);
                                lowest = std::min(lowest, image.data[image.offset(sx, sy, sz, c)]);
                            }
                    result.data[result.offset(x, y, z, c)] = lowest;
                }
    return result;
}

}  // namespace

TEST(Erosion, SquareOfThreeNearEdges) {
    struct Case {
        const char* name;
        uint32_t zero_x, zero_y;
        Values expected;
    };
    const unsigned char W = 255;
    const Case cases[] = {
        {"inner zero spreads to x, y in 0..2", 1, 1,
         {0, 0, 0, W,  0, 0, 0, W,  0, 0, 0, W,  W, W, W, W}},
        // At the corner the clamped neighbours repeat the corner itself.
        {"corner zero reaches one step only", 0, 0,
         {0, 0, W, W,  0, 0, W, W,  W, W, W, W,  W, W, W, W}},
    };
    for (const Case& c : cases) {
        Image image(4, 4, 1, 1, 255);
        image.data[image.offset(c.zero_x, c.zero_y, 0, 0)] = 0;
        const Image eroded = image.get_erosion(3u);
        EXPECT_EQ(values_of(eroded), c.expected) << c.name;
        EXPECT_EQ(image.data[image.offset(c.zero_x, c.zero_y, 0, 0)], 0) << "instance unchanged";
    }
}

TEST(Erosion, SmallAndEvenMasks) {
    const Image row = image_of(5, 1, 1, 1, {9, 4, 7, 1, 8});
    struct Case {
        const char* name;
        Image mask;
        Values expected;
    };
    const Case cases[] = {
        {"1 x 1 of 1 copies", image_of(1, 1, 1, 1, {1}), {9, 4, 7, 1, 8}},
        {"1 x 1 of 0 selects nothing", image_of(1, 1, 1, 1, {0}), {255, 255, 255, 255, 255}},
        // Offsets -1 and 0: the left neighbour, the element itself at x = 0.
        {"2 x 1 takes the left neighbour", image_of(2, 1, 1, 1, {1, 1}), {9, 4, 4, 1, 1}},
        // Offsets -2 .. +1; only -2 selected: two to the left, clamped.
        {"4 x 1 reaches two back", image_of(4, 1, 1, 1, {1, 0, 0, 0}), {9, 9, 9, 4, 7}},
        {"4 x 1 reaches one forward", image_of(4, 1, 1, 1, {0, 0, 0, 1}), {4, 7, 1, 8, 8}},
        // A mask far wider than the image sees only the clamped ends.
        {"mask wider than the image", image_of(13, 1, 1, 1, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}), {8, 8, 8, 8, 8}},
    };
    for (const Case& c : cases) EXPECT_EQ(values_of(row.get_erosion(c.mask)), c.expected) << c.name;
}

TEST(Erosion, MatchesTheDefinitionOnVolumes) {
    // Masks of every parity along every axis, some rows left empty, on a
    // multi-channel volume and on an image narrower than the mask; each mask
    // both random and with one random row pattern in every row (the rows of
    // such a mask share their minimums).
    std::minstd_rand generator(3);
    const Image volumes[] = {random_image(23, 9, 4, 2, 1), random_image(2, 3, 1, 3, 2), random_image(6, 40, 2, 1, 3)};
    const uint32_t mask_sizes[][3] = {{3, 3, 1}, {2, 4, 3}, {5, 1, 2}, {4, 4, 1}, {3, 7, 5}};
    for (const Image& volume : volumes) {
        for (const auto& size : mask_sizes) {
            for (const bool same_pattern : {false, true}) {
                Image mask(size[0], size[1], size[2], 1);
                std::vector<unsigned char> pattern(size[0]);
                for (auto& v : pattern) v = generator() % 3 == 0 ? 0 : uint8_t(generator() | 1);
                for (uint32_t i = 0; i < mask.size(); ++i) {
                    const unsigned char random = generator() % 3 == 0 ? 0 : uint8_t(generator());
                    mask.data[i] = same_pattern ? pattern[i % size[0]] : random;
                }
                if (same_pattern && size[1] > 1) {
                    for (uint32_t x = 0; x < size[0]; ++x) mask.data[mask.offset(x, 1, 0, 0)] = 0;  // an empty row
                }
                EXPECT_EQ(values_of(volume.get_erosion(mask)), values_of(reference_erosion(volume, mask)))
                    << volume.width << " x " << volume.height << ", mask " << size[0] << " x " << size[1] << " x "
                    << size[2] << (same_pattern ? ", one row pattern" : "");
            }
        }
    }
}

TEST(Erosion, MasksOfSeveralSlicesWithOneRowPatternMatchTheDefinition) {
    // Masks of ones across slices: each output row reads rows of several
    // planes whose row numbers lie a plane's height apart, and their cached
    // minimums must not take each other's place. The last case selects three
    // rows of one slice lying further apart than the cache's 256 slots.
    Image far_rows(1, 600, 1, 1, 0);
    for (const uint32_t y : {0u, 300u, 599u}) far_rows.data[y] = 1;
    struct Case {
        Image image, mask;
    };
    const Case cases[] = {
        {random_image(7, 6, 2, 1, 21), Image(1, 1, 3, 1, 1)},
        {random_image(7, 6, 2, 1, 22), Image(2, 1, 3, 1, 1)},
        {random_image(7, 6, 3, 2, 23), Image(3, 1, 3, 1, 1)},
        {random_image(7, 6, 4, 1, 24), Image(1, 2, 3, 1, 1)},
        {random_image(9, 4, 5, 2, 25), Image(3, 3, 3, 1, 1)},
        {random_image(5, 8, 6, 1, 26), Image(2, 2, 4, 1, 1)},
        {random_image(4, 3, 3, 1, 27), Image(1, 1, 7, 1, 1)},
        {random_image(3, 600, 1, 1, 28), far_rows},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(values_of(c.image.get_erosion(c.mask)), values_of(reference_erosion(c.image, c.mask)))
            << c.image.width << " x " << c.image.height << " x " << c.image.depth << " x " << c.image.channels
            << ", mask " << c.mask.width << " x " << c.mask.height << " x " << c.mask.depth;
    }
}

TEST(Erosion, SquaresMatchTheDefinitionOnThinAndOddImages) {
    // The n form's squares of ones, 3 x 3 above all, whose rows are folded in
    // one pass each, on images one and two elements wide or high, and on rows
    // just off the vector widths (16, 32, 64 elements) on either side.
    const Image images[] = {random_image(37, 23, 1, 3, 4),  random_image(1, 17, 2, 2, 5),
                            random_image(19, 1, 1, 1, 6),   random_image(2, 2, 3, 1, 7),
                            random_image(2, 31, 1, 1, 8),   random_image(31, 5, 2, 2, 9),
                            random_image(65, 4, 1, 3, 10),  random_image(64, 1, 1, 1, 11),
                            random_image(129, 3, 1, 1, 12)};
    for (const Image& image : images) {
        for (uint32_t n : {1u, 2u, 3u, 4u, 5u}) {
            Image mask(n, n, 1, 1, 1);
            EXPECT_EQ(values_of(image.get_erosion(n)), values_of(reference_erosion(image, mask)))
                << image.width << " x " << image.height << ", square " << n;
        }
        // Any values above 0 select the whole square as 1 does.
        const Image weights = image_of(3, 3, 1, 1, {7, 200, 1, 9, 3, 255, 2, 4, 5});
        EXPECT_EQ(values_of(image.get_erosion(weights)), values_of(reference_erosion(image, weights)))
            << image.width << " x " << image.height << ", weighted square";
    }
}

TEST(Erosion, CachedSquareFollowsTheRequestedSize) {
    const Image picture = random_image(17, 11, 1, 3, 9);
    const auto square = [](uint32_t n) { return Image(n, n, 1, 1, 1); };
    for (uint32_t n : {3u, 3u, 5u, 1u, 4u, 3u}) {
        EXPECT_EQ(values_of(picture.get_erosion(n)), values_of(picture.get_erosion(square(n)))) << n;
    }
}

TEST(Erosion, CachedSquareIsSafeAcrossThreads) {
    const Image picture = random_image(40, 30, 1, 3, 4);
    const Values three = values_of(picture.get_erosion(Image(3, 3, 1, 1, 1)));
    const Values five = values_of(picture.get_erosion(Image(5, 5, 1, 1, 1)));
    std::vector<std::thread> threads;
    std::vector<int> mismatches(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                const uint32_t n = (t + i) % 2 == 0 ? 3 : 5;
                mismatches[t] += values_of(picture.get_erosion(n)) != (n == 3 ? three : five);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < 4; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

TEST(Erosion, DiscLosesItsOuterRing) {
    Image disc(9, 9, 1, 1, 0);
    const unsigned char white = 255;
    disc.draw_ellipse(4, 4, 3.0f, 3.0f, 1.0f, 0.0f, &white);
    const Image eroded = disc.get_erosion(3u);
    for (uint32_t y = 0; y < 9; ++y) {
        for (uint32_t x = 0; x < 9; ++x) {
            // Inside after erosion exactly where the whole 3 x 3 neighbourhood was inside.
            bool all_inside = x > 0 && y > 0 && x < 8 && y < 8;
            for (int dy = -1; all_inside && dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) all_inside &= disc.data[disc.offset(x + dx, y + dy, 0, 0)] == 255;
            EXPECT_EQ(eroded.data[eroded.offset(x, y, 0, 0)], all_inside ? 255 : 0) << x << ", " << y;
        }
    }
    // Of the disc's 33 pixels, 12 survive: columns 3 and 4 of rows 2 and 5,
    // columns 2 to 5 of rows 3 and 4.
    EXPECT_EQ(disc.sum(), 255.0 * 33);
    EXPECT_EQ(eroded.sum(), 255.0 * 12);
}

TEST(Erosion, MaskChecks) {
    const Image picture(3, 3, 1, 1, 7);
    const Image two_channels(3, 3, 1, 2, 1);
    const Image empty;
    EXPECT_TAVIK_THROW(picture.get_erosion(two_channels), TavikArgumentException,
                       "Tavik<unsigned char>::get_erosion() : Specified mask (3,3,1,2," +
                           pointer_text(two_channels.data) + ") is not a scalar image.");
    EXPECT_TAVIK_THROW(picture.get_erosion(empty), TavikArgumentException,
                       "Tavik<unsigned char>::get_erosion() : Specified mask (0,0,0,0," + pointer_text(nullptr) +
                           ") is not a scalar image.");
    // n = 0 is an empty square.
    EXPECT_TAVIK_THROW(picture.get_erosion(0u), TavikArgumentException,
                       "Tavik<unsigned char>::get_erosion() : Specified mask (0,0,0,0," + pointer_text(nullptr) +
                           ") is not a scalar image.");
    // An empty instance gives an empty result before the mask is looked at.
    EXPECT_TRUE(empty.get_erosion(two_channels).is_empty());
    EXPECT_TRUE(empty.get_erosion(0u).is_empty());
}
