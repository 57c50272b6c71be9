// draw_text: layout of lines and tabs, sizing an empty image to the text,
// foreground and background colours told apart by the mask, clipping, the
// two messages, and the front form on the built-in fonts.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tavik/image/list.h"
#include "support/image_values.h"
#include "support/expect_message.h"

using namespace tavik_library;
using tavik_test::values_of;
using Image = Tavik<unsigned char>;
using List = TavikList<unsigned char>;

namespace {

constexpr uint32_t glyph_height = 13;
constexpr uint32_t space_width = 5;

// Glyph g inks the pixels where this holds: uneven, and different per glyph.
bool ink_at(uint32_t g, uint32_t x, uint32_t y) { return (x * 7 + y * 3 + g) % 4 == 0; }

// A font of `count` images laid out like the built-in ones: glyph g (three
// channels of 0/1) and, from 256 on, its one-channel mask. A, B and C are 8,
// 7 and 6 wide, the other glyphs as wide as the space.
List test_font(uint32_t count = 512) {
    const std::map<uint32_t, uint32_t> widths = {{'A', 8}, {'B', 7}, {'C', 6}};
    List font;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t g = i % 256;
        const uint32_t width = widths.count(g) ? widths.at(g) : space_width;
        Image image(width, glyph_height, 1, i < 256 ? 3 : 1);
        for (uint32_t c = 0; c < image.channels; ++c) {
            for (uint32_t y = 0; y < glyph_height; ++y) {
                for (uint32_t x = 0; x < width; ++x) image.data[image.offset(x, y, 0, c)] = ink_at(g, x, y);
            }
        }
        font.insert(image, font.size);
    }
    return font;
}

const unsigned char red[3] = {200, 10, 30};
const unsigned char grey[3] = {50, 60, 70};
const unsigned char black[3] = {0, 0, 0};

// The image a text should give: `base` with each glyph's cell painted at its
// place, ink in `foreground` (1 when null), the rest in `background` (left
// alone when null). Clipped like drawing.
struct Placed {
    unsigned char code;
    int x, y;
};
Image expected(Image base, const std::vector<Placed>& glyphs, const unsigned char* foreground,
               const unsigned char* background, const std::map<uint32_t, uint32_t>& widths = {{'A', 8}, {'B', 7}, {'C', 6}}) {
    for (const Placed& p : glyphs) {
        const uint32_t width = widths.count(p.code) ? widths.at(p.code) : space_width;
        for (uint32_t y = 0; y < glyph_height; ++y) {
            for (uint32_t x = 0; x < width; ++x) {
                const int tx = p.x + int(x), ty = p.y + int(y);
                if (tx < 0 || ty < 0 || tx >= int(base.width) || ty >= int(base.height)) continue;
                for (uint32_t k = 0; k < base.channels; ++k) {
                    unsigned char& target = base.data[base.offset(tx, ty, 0, k)];
                    if (ink_at(p.code, x, y)) {
                        target = foreground ? foreground[k] : 1;
                    } else if (background) {
                        target = background[k];
                    }
                }
            }
        }
    }
    return base;
}

void expect_size(const Image& image, uint32_t width, uint32_t height, uint32_t channels = 3) {
    EXPECT_EQ(image.width, width);
    EXPECT_EQ(image.height, height);
    EXPECT_EQ(image.depth, 1u);
    EXPECT_EQ(image.channels, channels);
}

}  // namespace

TEST(DrawText, LinesStartAtX0AndAdvanceByTheSpaceHeight) {
    const List font = test_font();
    Image image;
    image.draw_text("AB\nC", 2, 3, red, nullptr, font);
    expect_size(image, 17, 29);
    const Image want = expected(Image(17, 29, 1, 3, 0), {{'A', 2, 3}, {'B', 10, 3}, {'C', 2, 16}}, red, nullptr);
    EXPECT_EQ(values_of(image), values_of(want));
}

TEST(DrawText, SizesAnEmptyImageToTheText) {
    const List font = test_font(100);  // codes from 100 on have no glyph and add nothing
    struct Case {
        const char* text;
        int x0, y0;
        uint32_t width, height;
    };
    const std::vector<Case> cases = {
        {"AB\n", 0, 0, 15, 13},       // a trailing newline adds no line
        {"\nAB", 0, 0, 15, 26},       // a leading one is an empty first line
        {"A\nABC\nB", 1, 2, 22, 41},  // the widest line counts
        {"\tA", 0, 0, 28, 13},        // a tab is four spaces
        {"A\xC8\xFF" "B", 0, 0, 15, 13},
        {"", 5, 4, 5, 4},
    };
    for (const Case& c : cases) {
        Image image;
        image.draw_text(c.text, c.x0, c.y0, nullptr, nullptr, font);
        expect_size(image, c.width, c.height);
    }
    Image image;
    image.draw_text("", 0, 0, red, grey, font);
    EXPECT_TRUE(image.is_empty());
}

TEST(DrawText, CodesBeyondTheFontAreSkippedWithoutMovingThePen) {
    const List font = test_font(128);
    Image image;
    image.draw_text("A\xE9" "B", 0, 0, red, nullptr, font);
    expect_size(image, 15, 13);
    EXPECT_EQ(values_of(image), values_of(expected(Image(15, 13, 1, 3, 0), {{'A', 0, 0}, {'B', 8, 0}}, red, nullptr)));
}

TEST(DrawText, TabsAdvanceByFourSpacesWithoutSnapping) {
    const List font = test_font();
    Image image(60, 13, 1, 3, 0);
    image.draw_text("A\tB", 3, 0, nullptr, nullptr, font);
    const Image want = expected(Image(60, 13, 1, 3, 0), {{'A', 3, 0}, {'B', 3 + 8 + 4 * space_width, 0}}, nullptr, nullptr);
    EXPECT_EQ(values_of(image), values_of(want));
}

TEST(DrawText, BackgroundFillsTheWholeSizedImage) {
    const List font = test_font();
    Image image;
    image.draw_text("A\nAB", 0, 0, red, grey, font);
    expect_size(image, 15, 26);
    Image filled(15, 26, 1, 3);
    for (uint32_t k = 0; k < 3; ++k) filled.get_shared_channel(k).fill(grey[k]);
    EXPECT_EQ(values_of(image), values_of(expected(filled, {{'A', 0, 0}, {'A', 0, 13}, {'B', 8, 13}}, red, grey)));
    // Right of the short first line, outside every glyph cell: background.
    EXPECT_EQ(image.data[image.offset(12, 5, 0, 2)], grey[2]);
}

TEST(DrawText, BlackInkOnABackgroundIsToldApartByTheMask) {
    const List font = test_font();
    Image image(10, 13, 1, 3, 99);
    image.draw_text("A", 1, 0, black, grey, font);
    EXPECT_EQ(values_of(image), values_of(expected(Image(10, 13, 1, 3, 99), {{'A', 1, 0}}, black, grey)));

    // The mask alone decides: with A's mask cleared, its cell is all background,
    // and without a background nothing changes at all.
    List unmasked = test_font();
    unmasked.data['A' + 256].fill(0);
    Image covered(10, 13, 1, 3, 99), untouched(10, 13, 1, 3, 99);
    covered.draw_text("A", 1, 0, red, grey, unmasked);
    untouched.draw_text("A", 1, 0, red, nullptr, unmasked);
    Image cell(10, 13, 1, 3, 99);
    for (uint32_t y = 0; y < 13; ++y) {
        for (uint32_t x = 1; x < 9; ++x) {
            for (uint32_t k = 0; k < 3; ++k) cell.data[cell.offset(x, y, 0, k)] = grey[k];
        }
    }
    EXPECT_EQ(values_of(covered), values_of(cell));
    EXPECT_EQ(values_of(untouched), values_of(Image(10, 13, 1, 3, 99)));
}

TEST(DrawText, WithoutBackgroundOnlyInkChanges) {
    const List font = test_font();
    Image image(10, 13, 1, 3, 99);
    image.draw_text("A", 0, 0, red, nullptr, font);
    EXPECT_EQ(values_of(image), values_of(expected(Image(10, 13, 1, 3, 99), {{'A', 0, 0}}, red, nullptr)));

    // A foreground colour multiplies the glyph values and keeps 8 bits.
    List heavy = test_font();
    for (uint32_t i = 0; i < heavy.data['A'].size(); ++i) heavy.data['A'].data[i] *= 2;
    Image doubled(10, 13, 1, 3, 0);
    doubled.draw_text("A", 0, 0, red, nullptr, heavy);
    const unsigned char twice_red[3] = {144, 20, 60};  // 400 keeps its low 8 bits
    EXPECT_EQ(values_of(doubled), values_of(expected(Image(10, 13, 1, 3, 0), {{'A', 0, 0}}, twice_red, nullptr)));
}

TEST(DrawText, OpacityBlendsInkAndBackgroundIntoTheImage) {
    const List font = test_font();
    // Half of 200, 10, 30 (red) and of 50, 60, 70 (grey) over half of 100, truncated.
    const unsigned char half_red[3] = {150, 55, 65};
    const unsigned char half_grey[3] = {75, 80, 85};
    Image ink_only(10, 13, 1, 3, 100), on_background(10, 13, 1, 3, 100);
    ink_only.draw_text("A", 0, 0, red, nullptr, font, 0.5f);
    on_background.draw_text("A", 0, 0, red, grey, font, 0.5f);
    EXPECT_EQ(values_of(ink_only), values_of(expected(Image(10, 13, 1, 3, 100), {{'A', 0, 0}}, half_red, nullptr)));
    EXPECT_EQ(values_of(on_background),
              values_of(expected(Image(10, 13, 1, 3, 100), {{'A', 0, 0}}, half_red, half_grey)));
}

TEST(DrawText, AFontWithoutMasksDrawsWholeGlyphs) {
    const List font = test_font(128);
    Image image(10, 13, 1, 3, 99);
    image.draw_text("A", 0, 0, nullptr, nullptr, font);
    // The glyph's zeros overwrite too: no mask to tell them from ink.
    EXPECT_EQ(values_of(image), values_of(expected(Image(10, 13, 1, 3, 99), {{'A', 0, 0}}, nullptr, black)));
}

TEST(DrawText, NeverResizesANonEmptyImageAndClipsOnTheLeft) {
    const List font = test_font();
    Image image(6, 13, 1, 3, 0);
    image.draw_text("AB", -3, 0, red, nullptr, font);
    expect_size(image, 6, 13);
    EXPECT_EQ(values_of(image), values_of(expected(Image(6, 13, 1, 3, 0), {{'A', -3, 0}, {'B', 5, 0}}, red, nullptr)));
}

// The plain form of drawing one line of text: each glyph copied, coloured
// through its mask and drawn with draw_image, as at any opacity.
Image drawn_glyph_by_glyph(Image image, const char* text, int x, int y, const unsigned char* foreground,
                           const unsigned char* background, const List& font) {
    for (const char* c = text; *c; ++c) {
        const unsigned code = static_cast<unsigned char>(*c);
        Image letter = font.data[code];
        const Image& mask = font.size >= 512 ? font.data[code + 256] : font.data[code];
        for (uint32_t k = 0; k < std::min(letter.channels, image.channels); ++k) {
            for (uint32_t p = 0; p < letter.width * letter.height; ++p) {
                const bool ink = mask.data[p] != 0;
                unsigned char& value = letter.data[p + k * letter.width * letter.height];
                if (ink && foreground) value = static_cast<unsigned char>(foreground[k] * value);
                if (!ink && background) value = background[k];
            }
        }
        if (font.size >= 512 && !background) {
            image.draw_image(letter, mask, x, y);
        } else {
            image.draw_image(letter, x, y);
        }
        x += int(letter.width);
    }
    return image;
}

TEST(DrawText, OpaqueTextEqualsItsGlyphsDrawnOneByOne) {
    List heavy_mask = test_font();
    heavy_mask.data['B' + 256].data[3] = 2;  // a mask weight above 1 blends
    List scrambled_glyphs = test_font();
    for (uint32_t i = 0; i < scrambled_glyphs.data['A'].size(); ++i) scrambled_glyphs.data['A'].data[i] = uint8_t(i * 37);
    const List fonts[] = {test_font(), test_font(128), heavy_mask, scrambled_glyphs};
    const Image targets[] = {Image(17, 11, 1, 3, 90), Image(30, 20, 2, 1, 7), Image(9, 13, 1, 4, 250)};
    const struct { int x, y; } places[] = {{0, 0}, {-5, -3}, {4, 2}, {12, 9}, {-30, 0}};
    for (const List& font : fonts) {
        for (const Image& target : targets) {
            for (const auto& at : places) {
                for (const unsigned char* foreground : {static_cast<const unsigned char*>(nullptr), red}) {
                    for (const unsigned char* background : {static_cast<const unsigned char*>(nullptr), grey}) {
                        Image image = target;
                        image.draw_text("ABCA", at.x, at.y, foreground, background, font);
                        ASSERT_EQ(values_of(image), values_of(drawn_glyph_by_glyph(target, "ABCA", at.x, at.y,
                                                                                   foreground, background, font)))
                            << "at " << at.x << "," << at.y << (foreground ? " ink" : "") << (background ? " paper" : "");
                    }
                }
            }
        }
    }
}

TEST(DrawText, NullTextAndEmptyFontThrow) {
    const List empty;
    const List font = test_font();
    Image image(4, 4, 1, 3, 9);
    EXPECT_TAVIK_THROW(image.draw_text(nullptr, 0, 0, red, nullptr, empty), TavikArgumentException,
                       "Tavik<unsigned char>::draw_text() : Specified input string is (null).");
    EXPECT_TAVIK_THROW(image.draw_text(nullptr, 0, 0, red, nullptr, font), TavikArgumentException,
                       "Tavik<unsigned char>::draw_text() : Specified input string is (null).");
    EXPECT_TAVIK_THROW(image.draw_text("A", 0, 0, red, nullptr, empty), TavikArgumentException,
                       "Tavik<unsigned char>::draw_text() : Specified font (0," + pointer_text(nullptr) +
                           ") is empty.");
    EXPECT_EQ(values_of(image), values_of(Image(4, 4, 1, 3, 9)));
    Image unsized;
    EXPECT_TAVIK_THROW(unsized.draw_text(nullptr, 0, 0, red, nullptr, 13u), TavikArgumentException,
                       "Tavik<unsigned char>::draw_text() : Specified input string is (null).");
    EXPECT_TRUE(unsized.is_empty());
}

TEST(DrawText, ShortFontsAndEmptyGlyphsAreSafe) {
    // No glyph 32: tabs and newlines have nothing to measure by and move nothing.
    List short_font = test_font(20);
    Image image(12, 13, 1, 3, 0);
    image.draw_text("\x03\t\x04\n", 1, 0, red, nullptr, short_font);
    // Fewer than 512 images: no masks, so whole cells are drawn.
    EXPECT_EQ(values_of(image), values_of(expected(Image(12, 13, 1, 3, 0), {{3, 1, 0}, {4, 6, 0}}, red, black)));

    // An empty glyph draws nothing and takes no room.
    List font = test_font();
    font.data['A'].assign();
    Image target(10, 13, 1, 3, 0);
    target.draw_text("AB", 0, 0, red, grey, font);
    Image want(10, 13, 1, 3, 0);
    EXPECT_EQ(values_of(target), values_of(expected(want, {{'B', 0, 0}}, red, grey)));

    // Text far to the upper left of an empty image sizes it to nothing.
    Image unsized;
    unsized.draw_text("AB", -100, 0, red, nullptr, test_font());
    EXPECT_TRUE(unsized.is_empty());

    // A mask smaller than its glyph inks only the pixels it covers; the
    // rest of the cell reads as blank, never past the mask's end.
    List small_mask = test_font();
    small_mask.data['A' + 256].assign(2, 2, 1, 1, 1);
    Image cell(8, 13, 1, 3, 0);
    cell.draw_text("A", 0, 0, red, grey, small_mask);
    for (uint32_t y = 0; y < 13; ++y) {
        for (uint32_t x = 0; x < 8; ++x) {
            const bool ink = x < 2 && y < 2;
            for (uint32_t k = 0; k < 3; ++k) {
                ASSERT_EQ(cell.data[cell.offset(x, y, 0, k)], ink ? red[k] * ink_at('A', x, y) : grey[k])
                    << x << "," << y;
            }
        }
    }
}

TEST(DrawText, FrontFormUsesTheBuiltInFontOfThatHeight) {
    const List font = List::get_font(25);
    Image by_height, by_font;
    by_height.draw_text("Game Over !", 0, 0, red, nullptr, 25u);
    by_font.draw_text("Game Over !", 0, 0, red, nullptr, font);
    uint32_t width = 0;
    for (const char* c = "Game Over !"; *c; ++c) width += font.data[static_cast<unsigned char>(*c)].width;
    expect_size(by_height, width, 32);
    EXPECT_EQ(values_of(by_height), values_of(by_font));
    // Some pixels are ink, in the foreground colour; the rest stay 0.
    uint32_t inked = 0;
    for (uint32_t p = 0; p < by_height.width * by_height.height; ++p) {
        if (by_height.data[p] == 0) continue;
        ++inked;
        EXPECT_EQ(by_height.data[p + 2 * by_height.width * by_height.height], red[2]);
    }
    EXPECT_GT(inked, 0u);
}

// The front form draws the built-in glyphs from their bits; it must give
// every byte that the same font passed as a list gives, for every code,
// every font height, clipped at each edge, with and without colours, and
// into images of other channel counts and depths.
TEST(DrawText, FrontFormMatchesItsFontPassedAsAList) {
    std::string every_code;
    for (int code = 1; code < 256; ++code) every_code += code % 40 == 0 ? '\n' : char(code);
    auto patterned = [](uint32_t width, uint32_t height, uint32_t depth, uint32_t channels) {
        Image image(width, height, depth, channels);
        for (uint32_t i = 0; i < image.size(); ++i) image.data[i] = uint8_t(i * 151 + i / 7);
        return image;
    };
    const Image targets[] = {Image(), patterned(190, 150, 1, 3), patterned(61, 70, 2, 1), patterned(45, 33, 1, 4)};
    const struct { int x, y; } places[] = {{0, 0}, {-9, -5}, {30, 40}, {-3000, 0}};
    for (const uint32_t height : {11u, 13u, 17u, 19u, 24u, 32u, 38u, 57u}) {
        const List font = List::get_font(height);
        for (const Image& target : targets) {
            for (const auto& at : places) {
                for (const unsigned char* foreground : {static_cast<const unsigned char*>(nullptr), red}) {
                    for (const unsigned char* background : {static_cast<const unsigned char*>(nullptr), grey}) {
                        Image by_height = target, by_font = target;
                        by_height.draw_text(every_code.c_str(), at.x, at.y, foreground, background, height);
                        by_font.draw_text(every_code.c_str(), at.x, at.y, foreground, background, font);
                        ASSERT_EQ(values_of(by_height), values_of(by_font))
                            << "height " << height << " into " << target.width << "x" << target.height << "x"
                            << target.depth << "x" << target.channels << " at " << at.x << "," << at.y
                            << (foreground ? " ink" : "") << (background ? " paper" : "");
                    }
                }
            }
        }
    }
}
