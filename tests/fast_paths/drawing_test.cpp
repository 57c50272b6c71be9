// Drawing's fast paths against their plain forms: draw_image's whole-row
// runs, fixed-point and 32-bit blends and 0-1 mask selection against the
// element-by-element blend, in all three forms; draw_text's glyphs drawn
// straight from the font or its bits against copying, colouring and
// drawing each glyph with draw_image.
#include <cmath>

#include "random_cases.h"
#include "tavik/image/list.h"

namespace tavik_fast_paths {
namespace {

using tavik_library::Tavik;
using tavik_library::TavikList;

// Opacities of each blend form: copies (1 and above), fixed-point weights
// (0.5, 0.25), weights that fit 32 bits, weights that do not, negative ones
// and NaN.
float random_opacity(Random& random) {
    return random.chance(3) ? random.real(-1.5f, 1.5f)
                            : random.pick<float>({1.0f, 3.0f, 0.5f, 0.25f, 0.0f, 0.3f, -0.7f, 1e7f, -1e9f, NAN});
}

// A position from wholly before the target to wholly past it, on one axis.
int random_position(Random& random, uint32_t sprite_extent, uint32_t target_extent) {
    return random.between(-int(sprite_extent) - 1, int(target_extent) + 1);
}

TEST(FastPaths, DrawImageMatchesTheElementByElementBlend) {
    Random random("draw_image");
    for (unsigned long round = 0; round < rounds(4000); ++round) {
        SCOPED_TRACE(case_trace(round));
        const Image target = random.image(random.shape(8000));
        // The sprite as wide as the target now and then, so that whole
        // slices go as one run.
        std::vector<uint32_t> sprite_shape = random.shape(4000);
        if (random.chance(3)) sprite_shape[0] = target.width;
        const Image sprite = random.image(sprite_shape);
        int at[4];
        for (uint32_t axis = 0; axis < 4; ++axis) {
            at[axis] = random.chance(3) ? 0 : random_position(random, sprite_shape[axis], shape_of(target)[axis]);
        }
        const float opacity = random_opacity(random);
        const uint32_t form = random.below(3);
        SCOPED_TRACE(shape_text(sprite_shape) + " onto " + shape_text(shape_of(target)) + " at " +
                     std::to_string(at[0]) + "," + std::to_string(at[1]) + "," + std::to_string(at[2]) + "," +
                     std::to_string(at[3]) + ", opacity " + std::to_string(opacity) + ", form " +
                     std::to_string(form));
        Image mask(sprite.width, sprite.height, sprite.depth, 1 + random.below(3));
        const bool binary = random.chance(2);
        for (uint32_t i = 0; i < mask.size(); ++i) mask.data[i] = uint8_t(random.below(binary ? 2 : 256));
        Tavik<float> float_sprite(sprite);
        for (uint32_t i = 0; i < float_sprite.size(); i += 7) float_sprite.data[i] = random.real(-600.0f, 600.0f);

        const auto draw = [&] {
            Image drawn = target;
            switch (form) {
                case 0: drawn.draw_image(sprite, at[0], at[1], at[2], at[3], opacity); break;
                case 1: drawn.draw_image(sprite, mask, at[0], at[1], at[2], at[3], opacity); break;
                default: drawn.draw_image(float_sprite, at[0], at[1], at[2], at[3], opacity); break;
            }
            return drawn;
        };
        const Image fast = draw();
        ASSERT_TRUE(same_bytes(fast, plainly(draw)));
    }
}

// A font of the caller's, built from a built-in one: with or without masks
// (512 images or 256), now and then a glyph of several slices or three
// channels, or a mask weight above 1 (the slices and the weight take the
// general path).
TavikList<unsigned char> random_font(Random& random) {
    const TavikList<unsigned char> built_in =
        TavikList<unsigned char>::get_font(random.pick<uint32_t>({11, 13, 17, 19, 24, 32, 38, 57}));
    TavikList<unsigned char> font = built_in;
    if (random.chance(2)) font.assign(256);
    for (uint32_t i = 0; i < 256 && i < font.size; ++i) font.data[i] = built_in.data[i];
    for (uint32_t code : {'A', 'b', '7'}) {
        switch (random.below(4)) {
            case 0:
                font.data[code].resize(-100, -100, 2, -100, 1);
                if (font.size >= 512) font.data[code + 256].resize(-100, -100, 2, -100, 1);
                break;
            case 1: font.data[code].resize(-100, -100, -100, 3, 2); break;
            case 2:
                if (font.size >= 512) font.data[code + 256].data[0] = 2;
                break;
            default: break;
        }
    }
    return font;
}

std::string random_text(Random& random) {
    std::string text;
    const uint32_t length = 1 + random.below(12);
    for (uint32_t i = 0; i < length; ++i) {
        text += random.chance(8) ? random.pick<char>({'\t', '\n', ' '}) : char(1 + random.below(255));
    }
    return text;
}

TEST(FastPaths, DrawTextMatchesDrawingEachGlyph) {
    Random random("draw_text");
    for (unsigned long round = 0; round < rounds(1500); ++round) {
        SCOPED_TRACE(case_trace(round));
        const Image target = random.image({uint32_t(random.between(1, 90)), uint32_t(random.between(1, 70)),
                                           1 + random.below(2), 1 + random.below(4)});
        const std::string text = random_text(random);
        const int x = random.between(-40, int(target.width)), y = random.between(-60, int(target.height));
        unsigned char ink[4], paper[4];
        for (int k = 0; k < 4; ++k) ink[k] = uint8_t(random.below(256)), paper[k] = uint8_t(random.below(256));
        const unsigned char* const foreground = random.chance(4) ? nullptr : ink;
        const unsigned char* const background = random.chance(2) ? nullptr : paper;
        const float opacity = random.chance(4) ? random_opacity(random) : 1.0f;
        const bool built_in = random.chance(2);
        const TavikList<unsigned char> font = built_in ? TavikList<unsigned char>() : random_font(random);
        const uint32_t height = random.pick<uint32_t>({11, 13, 17, 19, 24, 32, 38, 57});
        SCOPED_TRACE(shape_text(shape_of(target)) + (built_in ? ", built-in font " + std::to_string(height) : "") +
                     ", at " + std::to_string(x) + "," + std::to_string(y) + (foreground ? ", ink" : "") +
                     (background ? ", paper" : "") + ", opacity " + std::to_string(opacity));
        const auto draw = [&] {
            Image drawn = target;
            if (built_in) {
                drawn.draw_text(text.c_str(), x, y, foreground, background, height, opacity);
            } else {
                drawn.draw_text(text.c_str(), x, y, foreground, background, font, opacity);
            }
            return drawn;
        };
        const Image fast = draw();
        ASSERT_TRUE(same_bytes(fast, plainly(draw)));
    }
}

}  // namespace
}  // namespace tavik_fast_paths
