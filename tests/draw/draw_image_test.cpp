// draw_image in its three forms: clipping on every axis, the opacity weights
// and the low-8-bits result rule, the self-drawing copy, the mask channel
// rule, and the checks with their messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "tavik/image/image.h"
#include "support/image_values.h"
#include "support/expect_message.h"

using namespace tavik_library;
using tavik_test::row_of;
using tavik_test::values_of;
using Image = Tavik<unsigned char>;
using Values = std::vector<unsigned char>;

namespace {

// Deterministic, uneven contents.
template <typename T>
Tavik<T> scrambled(uint32_t w, uint32_t h, uint32_t d, uint32_t c, unsigned seed) {
    Tavik<unsigned char> bytes(w, h, d, c);
    // The products alone would repeat every 256 elements; the XOR with i >> 3 stretches that to
    // 2048, so a row or plane read from a wrong offset is likely to show. With seed 1, element 0
    // is 31 and element 8 is 807 ^ 1 = 806, stored as 38.
    for (uint32_t i = 0; i < bytes.size(); ++i) bytes.data[i] = static_cast<unsigned char>((i * 97 + seed * 31) ^ (i >> 3));
    if constexpr (std::is_same_v<T, unsigned char>) {
        return bytes;
    } else {
        // Other element types are converted from the same bytes, so one seed gives matching
        // contents in each type.
        return Tavik<T>(bytes);
    }
}

// The result rule written independently: truncate, then reduce modulo 256.
unsigned char expected_blend(float opacity, double sprite_value, double target_value) {
    // A negative opacity adds the sprite on top of a target that keeps its full weight: -0.5 with
    // sprite 100 over target 200 gives 50 + 200 = 250. Above 1 the target's weight turns negative:
    // 2 with 100 over 50 gives 200 - 50 = 150.
    const float sprite_weight = std::fabs(opacity);
    const float target_weight = 1.0f - std::max(opacity, 0.0f);
    // The weights are rounded to float first and then multiplied and summed in double. Changing
    // either precision can move a sum across a whole number, and truncation turns that into a
    // difference of 1.
    const double sum = double(sprite_weight) * sprite_value + double(target_weight) * target_value;
    // Working in double keeps the rule defined for sums that no 32-bit integer holds. fmod keeps
    // the sign of its first argument, so a negative remainder is lifted by 256: -1 becomes 255.
    double low = std::fmod(std::trunc(sum), 256.0);
    if (low < 0) low += 256;
    return static_cast<unsigned char>(low);
}

// Element-by-element reference of all three forms.
template <typename S>
Image reference_draw(Image target, const Tavik<S>& sprite, const Image* mask, int x0, int y0, int z0, int c0,
                     float opacity) {
    // Visits every target element and asks which sprite element would land there, so clipping
    // needs no arithmetic of its own. The target comes in by value, and the caller's image stays
    // as it was.
    for (uint32_t c = 0; c < target.channels; ++c)
        for (uint32_t z = 0; z < target.depth; ++z)
            for (uint32_t y = 0; y < target.height; ++y)
                for (uint32_t x = 0; x < target.width; ++x) {
                    // These subtractions need positions well inside the range of int. The INT_MIN
                    // and INT_MAX positions are therefore tested against literal results and not
                    // through this function.
                    const int sx = int(x) - x0, sy = int(y) - y0, sz = int(z) - z0, sc = int(c) - c0;
                    if (sx < 0 || sy < 0 || sz < 0 || sc < 0 || sx >= int(sprite.width) ||
                        sy >= int(sprite.height) || sz >= int(sprite.depth) || sc >= int(sprite.channels))
                        continue;
                    unsigned char& t = target.data[target.offset(x, y, z, c)];
                    const double s = sprite.data[sprite.offset(sx, sy, sz, sc)];
                    if (mask) {
                        // The mask is read at channel 0 for all sprite channels. Its value times
                        // the opacity becomes the weight, and a product of 1 or more still goes
                        // through the weighted sum, unlike the form without a mask: opacity 2 with
                        // mask 1 gives 150 for 100 over 50, where the plain form gives 100.
                        const float m = mask->data[mask->offset(sx, sy, sz, 0)];
                        t = expected_blend(m * opacity, s, t);
                    } else if (opacity >= 1) {
                        // From opacity 1 upwards the sprite replaces the target, however large the
                        // opacity is. The call with weight 1 over 0 just reduces the sprite value,
                        // so a float 300.5 becomes 44.
                        t = expected_blend(1.0f, s, 0);
                    } else {
                        t = expected_blend(opacity, s, t);
                    }
                }
    return target;
}

struct Position {
    int x0, y0, z0, c0;
};

// Positions before, across, inside and beyond the target on every axis, for
// a 4 x 3 x 2 x 3 sprite on a 10 x 4 x 2 x 3 target.
std::vector<Position> positions() {
    std::vector<Position> all;
    // On the x axis the sprite covers 4 of 10 columns: -5 and -4 leave it wholly outside, -2 keeps
    // its last two columns, 0 and 3 lie inside, 8 keeps its first two, and 10 starts just past the
    // edge. The other axes mix outside, cut and fitting positions likewise, 700 combinations in
    // all.
    for (int x0 : {-5, -4, -2, 0, 3, 8, 10})
        for (int y0 : {-3, -1, 0, 2, 4})
            for (int z0 : {-2, -1, 0, 1})
                for (int c0 : {-3, -1, 0, 1, 3}) all.push_back({x0, y0, z0, c0});
    return all;
}

}  // namespace

TEST(DrawImage, EveryFormMatchesTheElementRuleAtEveryPosition) {
    const Image target = scrambled<unsigned char>(10, 4, 2, 3, 1);
    const Image sprite = scrambled<unsigned char>(4, 3, 2, 3, 2);
    const Tavik<float> float_sprite = scrambled<float>(4, 3, 2, 3, 3);
    // Two mask channels against three sprite channels: the second holds other values, so reading
    // it by mistake would change the result.
    Image mask = scrambled<unsigned char>(4, 3, 2, 2, 4);
    for (uint32_t i = 0; i < mask.size(); ++i) mask.data[i] %= 3;  // weights 0, 1 and 2
    // Weights 0 and 1 only, as a font's masks have, take a path of their own.
    Image binary_mask = mask;
    // Keeping the lowest bit turns the weights 0, 1, 2 into 0, 1, 0.
    for (uint32_t i = 0; i < binary_mask.size(); ++i) binary_mask.data[i] &= 1;
    for (const Position& p : positions()) {
        for (float opacity : {1.0f, 2.0f, 0.5f, -0.5f, 0.3f, 0.0f}) {
            SCOPED_TRACE(::testing::Message() << "at (" << p.x0 << "," << p.y0 << "," << p.z0 << "," << p.c0
                                              << "), opacity " << opacity);
            Image drawn = target;
            drawn.draw_image(sprite, p.x0, p.y0, p.z0, p.c0, opacity);
            // ASSERT ends the test at the first mismatch; with 700 positions and six opacities, a
            // broken rule would otherwise flood the log.
            ASSERT_EQ(values_of(drawn),
                      values_of(reference_draw(target, sprite, nullptr, p.x0, p.y0, p.z0, p.c0, opacity)));
            Image from_float = target;
            from_float.draw_image(float_sprite, p.x0, p.y0, p.z0, p.c0, opacity);
            ASSERT_EQ(values_of(from_float),
                      values_of(reference_draw(target, float_sprite, nullptr, p.x0, p.y0, p.z0, p.c0, opacity)));
            for (const Image* m : {&mask, &binary_mask}) {
                Image masked = target;
                masked.draw_image(sprite, *m, p.x0, p.y0, p.z0, p.c0, opacity);
                ASSERT_EQ(values_of(masked),
                          values_of(reference_draw(target, sprite, m, p.x0, p.y0, p.z0, p.c0, opacity)));
            }
        }
    }
}

TEST(DrawImage, ClipsARowAgainstBothEnds) {
    struct Case {
        int x0;
        Values expected;
    };
    // At -2 the first two values fall off the left and 3, 4 land on columns 0 and 1; at 8 only 1
    // and 2 still fit. INT_MIN is the counterpart of INT_MAX, since its negation does not fit an
    // int.
    const Case cases[] = {
        {-2, {3, 4, 0, 0, 0, 0, 0, 0, 0, 0}},
        {8, {0, 0, 0, 0, 0, 0, 0, 0, 1, 2}},
        {10, Values(10, 0)},
        {-4, Values(10, 0)},
        {INT_MAX, Values(10, 0)},  // position + width passes the range of int
        {INT_MIN, Values(10, 0)},
    };
    for (const Case& c : cases) {
        Image target(10, 1, 1, 1, 0);
        target.draw_image(row_of({1, 2, 3, 4}), c.x0, 0);
        EXPECT_EQ(values_of(target), c.expected) << "x0 " << c.x0;
    }
}

TEST(DrawImage, ChannelAndSliceOffsetsShiftWholePlanes) {
    Image sprite(1, 1, 1, 3);
    sprite.fill(10, 20, 30);
    struct Case {
        int c0;
        Values expected;
    };
    // With offset 1 the value 10 lands on plane 1, 20 on plane 2, and 30 falls off the end; plane
    // 0 keeps its 0. With -1 it is 10 that falls off.
    const Case cases[] = {{1, {0, 10, 20}}, {-1, {20, 30, 0}}, {3, {0, 0, 0}}};
    for (const Case& c : cases) {
        Image target(1, 1, 1, 3, 0);
        EXPECT_EQ(values_of(target.draw_image(sprite, 0, 0, 0, c.c0)), c.expected) << "c0 " << c.c0;
    }
    Image volume_sprite(1, 1, 3, 1);
    volume_sprite.fill(10, 20, 30);
    // The same table serves the slices, with c0 passed as z0: both images are three planes of one
    // pixel along the axis being shifted.
    for (const Case& c : cases) {
        Image target(1, 1, 3, 1, 0);
        EXPECT_EQ(values_of(target.draw_image(volume_sprite, 0, 0, c.c0, 0)), c.expected) << "z0 " << c.c0;
    }
}

TEST(DrawImage, OpacityWeightsAndTheLow8BitsResult) {
    struct Case {
        float opacity;
        unsigned char sprite, target, expected;
    };
    // Truncation shows in 0.5 * 255 = 127.5, which gives 127, and the wrap in 100 + 200 = 300,
    // which gives 44. Opacity 2 yields the plain sprite value 100 because it replaces instead of
    // blending. In the last case 3e10 is a multiple of 256, so the 7 of the target remains.
    const Case cases[] = {
        {0.5f, 255, 0, 127},  {0.5f, 0, 255, 127},  {0.5f, 1, 0, 0},  {-0.5f, 100, 200, 250},
        {-0.5f, 200, 200, 44}, {2.0f, 100, 50, 100}, {1.0f, 9, 50, 9}, {0.0f, 9, 50, 50},
        // Sums far beyond 32 bits still keep their low 8 bits: 3e10 + 7.
        {-1e10f, 3, 7, 7},
    };
    for (const Case& c : cases) {
        Image target(2, 1, 1, 1, c.target);
        target.draw_image(Image(2, 1, 1, 1, c.sprite), 0, 0, 0, 0, c.opacity);
        EXPECT_EQ(values_of(target), Values(2, c.expected))
            << "opacity " << c.opacity << ", " << int(c.sprite) << " over " << int(c.target);
    }
}

TEST(DrawImage, BlendFastPathMatchesTheReferenceOnLargeImages) {
    // Full-width boxes go as one run; the narrower one row by row.
    const Image target = scrambled<unsigned char>(301, 7, 1, 3, 5);
    const Image wide = scrambled<unsigned char>(301, 7, 1, 3, 6);
    const Image narrow = scrambled<unsigned char>(123, 7, 1, 3, 7);
    // The extremes matter here: 1e-30 leaves the target as it was, because its share is truncated
    // away, -1e7 can push sums past the signed 32-bit range, and -1e10 goes far past the unsigned
    // one.
    for (float opacity : {0.5f, 0.1f, 0.3f, 0.7f, 0.999f, 1e-30f, -0.5f, -3.7f, -1e7f, -1e10f}) {
        for (const Image* sprite : {&wide, &narrow}) {
            Image drawn = target;
            drawn.draw_image(*sprite, 5, 1, 0, 0, opacity);
            EXPECT_EQ(values_of(drawn), values_of(reference_draw(target, *sprite, nullptr, 5, 1, 0, 0, opacity)))
                << "opacity " << opacity << ", sprite width " << sprite->width;
        }
    }
}

TEST(DrawImage, BlendIsExactForEveryPairOfValues) {
    // Sprite value x over target value y, all 65536 pairs at once.
    Image sprite(256, 256, 1, 1), target(256, 256, 1, 1);
    for (uint32_t y = 0; y < 256; ++y)
        for (uint32_t x = 0; x < 256; ++x) {
            sprite.data[sprite.offset(x, y, 0, 0)] = static_cast<unsigned char>(x);
            target.data[target.offset(x, y, 0, 0)] = static_cast<unsigned char>(y);
        }
    // 0.9999999f is just below 1 and must still blend: 255 over 0 comes to slightly less than 255
    // and truncates to 254, where opacity 1 would give 255. At -700.3 the sums reach about 178800
    // and wrap many times.
    for (float opacity : {0.5f, 0.25f, 1.0f / 3.0f, 0.123f, 0.999f, 0.9999999f, 0.001f, -0.25f, -1.5f, -700.3f}) {
        Image drawn = target;
        drawn.draw_image(sprite, 0, 0, 0, 0, opacity);
        // Counting gives one report per opacity instead of up to 65536.
        int mismatches = 0;
        for (uint32_t y = 0; y < 256; ++y)
            for (uint32_t x = 0; x < 256; ++x)
                mismatches += drawn.data[drawn.offset(x, y, 0, 0)] != expected_blend(opacity, x, y);
        EXPECT_EQ(mismatches, 0) << "opacity " << opacity;
    }
}

TEST(DrawImage, FloatSpriteKeepsTheLow8BitsOfItsIntegerPart) {
    const float values[] = {255.9f, 256.0f, -1.0f, 300.5f, 7.0f};
    Tavik<float> sprite(const_cast<float*>(values), 5, 1, 1, 1);
    Image target(5, 1, 1, 1, 50);
    EXPECT_EQ(values_of(target.draw_image(sprite, 0, 0)), Values({255, 0, 255, 44, 7}));
    Image blended(5, 1, 1, 1, 50);
    // The sprite value enters the sum unreduced: 256 gives 128 + 25 = 153, whereas cutting it to 8
    // bits first would give 25. Likewise -1 gives 24.5, truncated to 24.
    EXPECT_EQ(values_of(blended.draw_image(sprite, 0, 0, 0, 0, 0.5f)), Values({152, 153, 24, 175, 28}));
}

TEST(DrawImage, MaskWeightsEveryChannelByItsFirstChannel) {
    struct Case {
        unsigned char mask;
        float opacity;
        unsigned char expected;  // sprite 100 over target 50
    };
    // Mask 2 at opacity 1 and mask 1 at opacity 2 have the same weight, 2, and both give 200 - 50
    // = 150. Mask 0 leaves the target alone.
    const Case cases[] = {{1, 1.0f, 100}, {0, 1.0f, 50}, {2, 1.0f, 150}, {1, 2.0f, 150}, {1, 0.5f, 75}};
    for (const Case& c : cases) {
        Image target(2, 1, 1, 1, 50);
        target.draw_image(Image(2, 1, 1, 1, 100), Image(2, 1, 1, 1, c.mask), 0, 0, 0, 0, c.opacity);
        EXPECT_EQ(values_of(target), Values(2, c.expected)) << "mask " << int(c.mask) << ", opacity " << c.opacity;
    }

    // First channel all 1, the others all 0: the whole sprite goes through,
    // whatever the channel offset.
    Image mask(2, 2, 1, 3, 0);
    // Channels are stored one after another, so the first 2 x 2 elements are the whole first
    // channel.
    std::fill_n(mask.data, 4, 1);
    const Image sprite = scrambled<unsigned char>(2, 2, 1, 3, 8);
    for (int c0 : {0, 1, -1}) {
        Image target(2, 2, 1, 3, 0), plain(2, 2, 1, 3, 0);
        EXPECT_EQ(values_of(target.draw_image(sprite, mask, 0, 0, 0, c0)), values_of(plain.draw_image(sprite, 0, 0, 0, c0)))
            << "c0 " << c0;
    }
}

TEST(DrawImage, DrawingIntoItselfReadsTheValuesFromBeforeTheCall) {
    Image image = row_of({1, 2, 3, 4});
    // An in-place pass from left to right would read its own output and give 1, 1, 1, 1.
    EXPECT_EQ(values_of(image.draw_image(image, 1, 0)), Values({1, 1, 2, 3}));
    Image masked = row_of({1, 2, 3, 4});
    EXPECT_EQ(values_of(masked.draw_image(masked, Image(4, 1, 1, 1, 1), 1, 0)), Values({1, 1, 2, 3}));
    Image blended = row_of({10, 20, 30, 40});
    // Shifted the other way, 20, 30, 40 blend over 10, 20, 30, and the last pixel has nothing
    // drawn on it. Here a right-to-left pass without a copy would go wrong, giving 27 in the
    // second pixel.
    EXPECT_EQ(values_of(blended.draw_image(blended, -1, 0, 0, 0, 0.5f)), Values({15, 25, 35, 40}));
}

TEST(DrawImage, ChecksInOrderWithTheirMessages) {
    const Image empty;
    const Tavik<float> empty_float;
    Image empty_target;
    // An empty target accepts even an empty sprite or mask, so its own emptiness has to be tested
    // before theirs.
    EXPECT_NO_THROW(empty_target.draw_image(empty, 0, 0));
    EXPECT_NO_THROW(empty_target.draw_image(empty_float, 0, 0));
    EXPECT_NO_THROW(empty_target.draw_image(empty, empty, 0, 0));

    Image target(4, 4, 1, 3, 0);
    // The type in the message is the target's, which is why the same text is expected for the
    // empty float sprite.
    const std::string empty_sprite =
        "Tavik<unsigned char>::draw_image() : Specified sprite image (0,0,0,0," + pointer_text(nullptr) + ") is empty.";
    EXPECT_TAVIK_THROW(target.draw_image(empty, 0, 0), TavikArgumentException, empty_sprite);
    EXPECT_TAVIK_THROW(target.draw_image(empty_float, 0, 0), TavikArgumentException, empty_sprite);
    EXPECT_TAVIK_THROW(target.draw_image(empty, Image(2, 2, 1, 1, 1), 0, 0), TavikArgumentException, empty_sprite);
    EXPECT_TAVIK_THROW(target.draw_image(Image(2, 2, 1, 1, 1), empty, 0, 0), TavikArgumentException,
                       "Tavik<unsigned char>::draw_image() : Specified mask image (0,0,0,0," + pointer_text(nullptr) +
                           ") is empty.");
    // The empty mask is found before the self-drawing copy is made.
    EXPECT_TAVIK_THROW(target.draw_image(target, empty, 0, 0), TavikArgumentException,
                       "Tavik<unsigned char>::draw_image() : Specified mask image (0,0,0,0," + pointer_text(nullptr) +
                           ") is empty.");
    // The message shows the sprite's own fields, here a view whose depth
    // was set to 0 by hand.
    unsigned char pixel = 0;
    // The view claims 3 x 2 pixels over a single byte, so the call must be refused before any
    // pixel is read.
    Image zero_depth(&pixel, 3, 2, 1, 1);
    zero_depth.depth = 0;
    EXPECT_TAVIK_THROW(target.draw_image(zero_depth, 0, 0), TavikArgumentException,
                       "Tavik<unsigned char>::draw_image() : Specified sprite image (3,2,0,1," + pointer_text(&pixel) +
                           ") is empty.");

    // The heights differ, 5 against 6. The message prints the channel counts too, although a
    // difference there is allowed.
    const Image mask(10, 5, 1, 2, 1), sprite(10, 6, 1, 3, 9);
    EXPECT_TAVIK_THROW(target.draw_image(sprite, mask, 0, 0), TavikArgumentException,
                       "Tavik<unsigned char>::draw_image() : Mask dimension is (10,5,1,2), while sprite is (10,6,1,3)");
    // The self-drawing copy comes first; the copy then meets the same check.
    EXPECT_TAVIK_THROW(target.draw_image(target, mask, 0, 0), TavikArgumentException,
                       "Tavik<unsigned char>::draw_image() : Mask dimension is (10,5,1,2), while sprite is (4,4,1,3)");
    // 48 is 4 * 4 * 1 * 3. This has to stand before the next call, which is accepted and draws on
    // the target.
    EXPECT_EQ(values_of(target), Values(48, 0)) << "a refused call must leave the instance unchanged";
    // Only the channel count of the mask is free.
    EXPECT_NO_THROW(target.draw_image(sprite, Image(10, 6, 1, 1, 1), 0, 0));
}
