// Drawn glyphs against FreeType's own bitmaps; layout of lines, alignment
// and background; clipping on every edge; colour, opacity, channels and
// pixel types; several threads drawing with one font.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <thread>

#include "tavik/draw/code_page.h"
#include "tavik/text/font_instance_p.h"
#include "text_fixture.h"

namespace {

using namespace tavik_library;
using Image = Tavik<unsigned char>;
// On a black image, white at full opacity leaves each pixel equal to the glyph's coverage: 0 +
// (255 - 0) * c / 255 = c. The tests below read drawn images as coverage maps for this reason.
const unsigned char white = 255;

// FreeType's bitmap of one character, rendered as the library renders glyphs.
struct FreeTypeGlyph {
    // left counts pixels from the pen position rightwards to the bitmap, top from the baseline up
    // to its first row. coverage holds width * rows bytes, row by row without padding.
    int left = 0, top = 0, width = 0, rows = 0;
    std::vector<unsigned char> coverage;
};
// Loads the face anew on each call, independent of any TavikFont, so the result owes nothing to
// the library's caches.
FreeTypeGlyph freetype_glyph(uint32_t character, float size) {
    FT_Library library;
    FT_Face face;
    FreeTypeGlyph out;
    EXPECT_EQ(FT_Init_FreeType(&library), 0);
    EXPECT_EQ(FT_New_Face(library, tavik_test::dejavu_sans, 0, &face), 0);
    // Sizes are in 1/64 of a point, and at 72 dpi a point is a pixel: 31.5 becomes 2016. The width
    // of 0 means the same as the height.
    FT_Set_Char_Size(face, 0, FT_F26Dot6(std::lround(size * 64)), 72, 72);
    // The library's own load flags; other hinting would give other bitmaps and the exact
    // comparison would fail.
    EXPECT_EQ(FT_Load_Char(face, character, detail::FontInstance::load_flags), 0);
    EXPECT_EQ(FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL), 0);
    const FT_Bitmap& b = face->glyph->bitmap;
    out = {face->glyph->bitmap_left, face->glyph->bitmap_top, int(b.width), int(b.rows), {}};
    for (unsigned y = 0; y < b.rows; ++y) {
        // pitch is the distance between rows in FreeType's buffer and may exceed the width, so the
        // copy drops any padding.
        for (unsigned x = 0; x < b.width; ++x) out.coverage.push_back(b.buffer[y * b.pitch + x]);
    }
    // Also frees the face and its glyph slot, which is why the coverage is copied out first.
    FT_Done_FreeType(library);
    return out;
}

TEST(ShapedText, EachGlyphIsFreeTypesOwnBitmap) {
    for (float size : {9.0f, 12.0f, 16.0f, 31.5f, 64.0f}) {
        const TavikFont font = TavikFont::from_file(tavik_test::dejavu_sans, size);
        for (const char* character : {"g", "W", "ž", "Ω", "ब", "@"}) {
            SCOPED_TRACE(std::string(character) + " at " + std::to_string(size));
            size_t position = 0;
            // FreeType wants a code point where draw_text() takes UTF-8, so the character is
            // decoded here.
            const uint32_t code = tavik::next_code_point(character, position);
            const FreeTypeGlyph expected = freetype_glyph(code, size);
            // Leaves room around the glyph for its offset of 10: size 9 gives a side of 47, size
            // 64 one of 212.
            const int side = int(size) * 3 + 20;
            Image image{uint32_t(side), uint32_t(side), 1, 1, 0};
            const int x = 10, y = 10;
            image.draw_text(character, x, y, font, &white);
            // The baseline lies on a whole pixel row, the ascent rounded up: at size 16 the ascent
            // is 14.85, so it is row 10 + 15 = 25.
            const int baseline = y + int(std::ceil(font.ascent()));
            int differences = 0, inked = 0;
            for (int py = 0; py < side; ++py) {
                for (int px = 0; px < side; ++px) {
                    // Image position turned into bitmap position. Rows count down while top counts
                    // up from the baseline, hence the subtraction: with baseline 25 and top 12,
                    // row 13 of the image is row 0 of the bitmap.
                    const int gx = px - (x + expected.left), gy = py - (baseline - expected.top);
                    // Pixels outside the bitmap must be 0, so stray ink counts as a difference
                    // too.
                    const int want = gx >= 0 && gy >= 0 && gx < expected.width && gy < expected.rows
                                         ? expected.coverage[size_t(gy * expected.width + gx)]
                                         : 0;
                    differences += image.data[py * side + px] != want;
                    inked += want != 0;
                }
            }
            EXPECT_EQ(differences, 0);
            // Without this, an empty bitmap would match an empty image and prove nothing.
            EXPECT_GT(inked, 4);
        }
    }
}

TEST(ShapedText, MetricsAndMeasuringFollowTheFont) {
    const TavikFont font = TavikFont::from_file(tavik_test::dejavu_sans, 20);
    EXPECT_EQ(font.family(), "DejaVu Sans");
    EXPECT_EQ(font.style(), "Book");
    EXPECT_FLOAT_EQ(font.size(), 20);
    // DejaVu Sans: 2048 units per em, ascender 1901, descender -483, height 2384.
    EXPECT_NEAR(font.ascent(), 20 * 1901 / 2048.0, 1e-4);
    // The descent is given as a positive distance, though the font file stores it as negative:
    // about 4.72 here.
    EXPECT_NEAR(font.descent(), 20 * 483 / 2048.0, 1e-4);
    EXPECT_NEAR(font.line_height(), 20 * 2384 / 2048.0, 1e-4);
    // "AV" kerns closer than "A" and "V" apart; measuring counts lines.
    EXPECT_LT(font.advance("AV"), font.advance("A") + font.advance("V") - 0.5f);
    // The newline at the end opens a third, empty line, which counts towards the height.
    const TavikTextSize size = font.measure("wide line\nx\n");
    EXPECT_EQ(size.lines, 3u);
    EXPECT_FLOAT_EQ(size.width, font.advance("wide line"));
    EXPECT_FLOAT_EQ(size.height, 3 * font.line_height());
    EXPECT_EQ(font.measure("").lines, 1u);
    EXPECT_FLOAT_EQ(font.measure("").width, 0);
    // The same file at another size scales every metric.
    const TavikFont larger = font.with_size(40);
    EXPECT_NEAR(larger.ascent(), 2 * font.ascent(), 1e-4);
    EXPECT_NEAR(larger.advance("Hello"), 2 * font.advance("Hello"), 0.1);  // advances are in 1/64 pixel
    // fontconfig finds the same file by name.
    const TavikFont named = TavikFont::from_name("DejaVu Sans", "Bold", 20);
    EXPECT_EQ(named.family(), "DejaVu Sans");
    EXPECT_EQ(named.style(), "Bold");
    // The bold face has wider letters, so its outlines and not merely its name were loaded.
    EXPECT_GT(named.advance("Hello"), font.advance("Hello"));
}

// The columns [first, last] and rows [top, bottom] holding any ink, of channel 0.
struct Ink {
    // An empty box is inside out, so the first inked pixel sets all four edges; last stays -1 when
    // there is no ink.
    int first = 1 << 30, last = -1, top = 1 << 30, bottom = -1;
};
Ink ink_of(const Image& image, unsigned char background) {
    Ink ink;
    for (int y = 0; y < int(image.height); ++y) {
        for (int x = 0; x < int(image.width); ++x) {
            if (image.data[y * int(image.width) + x] != background) {
                // The whole right side is computed from the old box before it is assigned.
                ink = {std::min(ink.first, x), std::max(ink.last, x), std::min(ink.top, y), std::max(ink.bottom, y)};
            }
        }
    }
    return ink;
}

TEST(ShapedText, LinesAlignAndTheBackgroundFillsTheTextsBox) {
    const TavikFont font = TavikFont::from_file(tavik_test::dejavu_sans, 16);
    const float width = font.advance("Hello");
    for (TavikTextAlign align : {TavikTextAlign::left, TavikTextAlign::center, TavikTextAlign::right}) {
        Image image(200, 60, 1, 1, 0);
        image.draw_text("Hello", 100, 5, font, &white, nullptr, 1, align);
        const Ink ink = ink_of(image, 0);
        // x = 100 is the text's left edge, middle or right edge, depending on the alignment.
        const double left = align == TavikTextAlign::left ? 100 : align == TavikTextAlign::center ? 100 - width / 2 : 100 - width;
        // Ink does not fill the advance exactly, because glyphs have space at their sides and
        // positions are rounded; hence the tolerance.
        EXPECT_NEAR(ink.first, left, 2.5);
        EXPECT_NEAR(ink.last, left + width, 2.5);
    }
    // The second line starts one line height lower; a background fills the
    // box of the widest line and every line, and nothing else.
    const unsigned char grey = 50;
    Image image(200, 80, 1, 1, 0);
    image.draw_text("Hi\nwider line", 10, 7, font, &white, &grey);
    const Ink box = ink_of(image, 0);
    EXPECT_EQ(box.first, 10);
    EXPECT_EQ(box.top, 7);
    // The box's size is rounded to the nearest pixel, and last is inclusive, hence the -1. For the
    // height below, two lines of 18.625 make 37.25, rounded to 37, so the bottom row is 7 + 37 - 1
    // = 43.
    EXPECT_EQ(box.last, 10 + int(std::floor(font.advance("wider line") + 0.5f)) - 1);
    EXPECT_EQ(box.bottom, 7 + int(std::floor(2 * font.line_height() + 0.5f)) - 1);
    Image one(200, 80, 1, 1, 0), two(200, 80, 1, 1, 0);
    one.draw_text("line", 10, 7, font, &white);
    two.draw_text("\nline", 10, 7, font, &white);
    // The same word at the same x has the same shape, so the tops differ by the line step alone:
    // 18.625 rounds to 19.
    EXPECT_EQ(ink_of(two, 0).top - ink_of(one, 0).top, int(std::floor(font.line_height() + 0.5f)));
}

TEST(ShapedText, ClippingOnEverySideKeepsTheRestExact) {
    const TavikFont font = TavikFont::from_file(tavik_test::dejavu_sans, 18);
    const char* text = "Clip ţ ά ب\nend";
    Image full(120, 80, 1, 1, 0);
    full.draw_text(text, 20, 15, font, &white);
    // The last window starts at (80, 50) and is 40 by 30, so it ends exactly at the full picture's
    // 120 by 80 and the index below stays inside.
    for (int wy : {0, 25, 50}) {
        for (int wx : {0, 35, 80}) {
            // A window of the full picture, drawn on its own.
            Image window(40, 30, 1, 1, 0);
            // Moving the window right by wx is moving the text left by as much: at wx = 80 it
            // starts at x = -60.
            window.draw_text(text, 20 - wx, 15 - wy, font, &white);
            for (int y = 0; y < 30; ++y) {
                for (int x = 0; x < 40; ++x) {
                    ASSERT_EQ(window.data[y * 40 + x], full.data[(y + wy) * 120 + x + wx])
                        << "window " << wx << "," << wy << " pixel " << x << "," << y;
                }
            }
        }
    }
    // Far outside on any side: nothing drawn, nothing touched out of bounds.
    Image small(10, 10, 1, 1, 0);
    // The outermost values are less than 650 from the limits of int, where position arithmetic has
    // little room left.
    for (int place : {-2147483000, -100000, -1000, 1000, 100000, 2147483000}) {
        small.draw_text(text, place, 0, font, &white).draw_text(text, 0, place, font, &white);
    }
    EXPECT_EQ(ink_of(small, 0).last, -1);
}

// Checks each pixel against 100 + (colour - 100) * coverage / 255 * opacity. The coverage comes
// from the same text drawn white on black at the same place.
template <typename T>
void check_blending(uint32_t channels, const TavikFont& font) {
    SCOPED_TRACE(Tavik<T>::type_name() + std::string(", channels ") + std::to_string(channels));
    Image coverage(60, 30, 1, 1, 0);
    coverage.draw_text("Aθ", 3, 2, font, &white);
    // Values on both sides of the background's 100, so blending has to go down as well as up; all
    // fit an unsigned char.
    const T color[] = {T(10), T(200), T(33), T(250)};
    Tavik<T> image(60, 30, 1, channels);
    for (uint64_t i = 0; i < image.size(); ++i) image.data[i] = T(100);
    image.draw_text("Aθ", 3, 2, font, color, nullptr, 0.75f);
    for (uint32_t k = 0; k < channels; ++k) {
        // Channels are stored as whole planes, one after another, of 60 * 30 = 1800 values each.
        for (uint32_t i = 0; i < 1800; ++i) {
            const double expected = 100 + (double(color[k]) - 100) * coverage.data[i] / 255.0 * 0.75;
            // Integer types must round to the nearest value: colour 10 at full coverage gives 100
            // - 90 * 0.75 = 32.5, where both 32 and 33 pass.
            ASSERT_NEAR(double(image.data[k * 1800 + i]), expected, std::is_floating_point_v<T> ? 1e-3 : 0.5 + 1e-6);
        }
    }
}

TEST(ShapedText, BlendsColourByCoverageAndOpacityOnEveryTypeAndChannelCount) {
    const TavikFont font = TavikFont::from_file(tavik_test::dejavu_sans, 20);
    for (uint32_t channels = 1; channels <= 4; ++channels) {
        check_blending<unsigned char>(channels, font);
        check_blending<int>(channels, font);
        check_blending<float>(channels, font);
        check_blending<double>(channels, font);
    }
}

TEST(ShapedText, ThreadsSharingAFontDrawWhatOneThreadDraws) {
    const TavikFont font = TavikFont::from_file(tavik_test::dejavu_sans, 14);
    const char* text = "Příliš žluťoučký kůň, Ζαφείρι δέξου, مرحبا, नमस्ते 0123456789";
    Image expected(520, 24, 1, 1, 0);
    // Drawn with a font loaded separately, so the shared one has not drawn anything when the
    // threads start.
    expected.draw_text(text, 2, 2, TavikFont::from_file(tavik_test::dejavu_sans, 14), &white);
    // Created at full size before any thread starts: each thread keeps a reference to its own
    // element, which growing the vector would invalidate.
    std::vector<Image> results(6, Image(520, 24, 1, 1, 0));
    std::vector<std::thread> threads;
    for (Image& result : results) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20; ++i) {
                // Back to black each time, or the text would blend over the previous round's.
                result.assign(520, 24, 1, 1, 0);
                result.draw_text(text, 2, 2, font, &white);
            }
        });
    }
    // The images may be read only after every thread has finished writing.
    for (std::thread& t : threads) t.join();
    for (const Image& result : results) {
        ASSERT_TRUE(std::equal(result.data, result.data + result.size(), expected.data));
    }
}

TEST(ShapedText, TheGlyphCacheStaysWithinItsBound) {
    // More distinct glyphs than the cache holds, each drawn right after it is
    // rendered: the cache empties itself and every glyph is still right.
    const TavikFont font = TavikFont::from_file(tavik_test::dejavu_sans, 12);
    const detail::FontInstance& instance = font.instance();
    std::vector<std::shared_ptr<const detail::GlyphBitmap>> first;
    // The shared pointers keep these 49 bitmaps alive after the cache has dropped them.
    for (uint32_t id = 1; id < 50; ++id) first.push_back(instance.glyph(id));
    for (uint32_t round = 0; round < 2; ++round) {
        for (uint32_t id = 1; id < detail::FontInstance::max_cached_glyphs + 200; ++id) {
            instance.glyph(id % 6000);
            // Checked after each request, so even a passing excess is noticed.
            ASSERT_LE(instance.cached_glyphs(), detail::FontInstance::max_cached_glyphs);
        }
    }
    // Compares contents, not pointers, as a glyph dropped from the cache is rendered again into a
    // new object. Ids start at 1, indexes at 0.
    for (uint32_t id = 1; id < 50; ++id) {
        const auto again = instance.glyph(id);
        EXPECT_EQ(again->coverage, first[id - 1]->coverage);
        EXPECT_EQ(again->left, first[id - 1]->left);
    }
}

}  // namespace
