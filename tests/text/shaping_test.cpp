// Shaping against HarfBuzz's own hb-shape program on the same font and
// size: Arabic (joining, right to left) and Devanagari (clusters, marks);
// mixed lines in the order the bidirectional algorithm gives.
#include <cmath>
#include <regex>

#include "tavik/text/font_instance_p.h"
#include "tavik/text/layout_p.h"
#include "text_fixture.h"

namespace {

using namespace tavik_library;

struct ShapedGlyph {
    uint32_t id;
    long x, y;  // pen position plus offset, 1/64 pixel, y upward as hb-shape gives it
    bool operator==(const ShapedGlyph&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ShapedGlyph& g) {
    return out << "{" << g.id << " at " << g.x << "," << g.y << "}";
}

// hb-shape's glyphs in `font_file` at `size` pixels: its font size in 1/64
// pixel, so its positions are in the library's units.
std::vector<ShapedGlyph> hb_shape(const std::string& text, float size, const char* font_file = tavik_test::dejavu_sans) {
    const std::string json = tavik_test::program_output({"hb-shape", "--font-size=" + std::to_string(std::lround(size * 64)),
                                                         "--no-glyph-names", "--output-format=json", font_file, text});
    const std::regex glyph(R"re(\{"g":(\d+),"cl":\d+,"dx":(-?\d+),"dy":(-?\d+),"ax":(-?\d+),"ay":-?\d+\})re");
    std::vector<ShapedGlyph> out;
    long pen = 0;
    for (auto m = std::sregex_iterator(json.begin(), json.end(), glyph); m != std::sregex_iterator(); ++m) {
        out.push_back({uint32_t(std::stoul((*m)[1])), pen + std::stol((*m)[2]), std::stol((*m)[3])});
        pen += std::stol((*m)[4]);
    }
    return out;
}

std::vector<ShapedGlyph> library_shape(const TavikFont& font, const std::string& text) {
    const auto lines = detail::lay_out_text(font.instance(), text.c_str(), "test");
    EXPECT_EQ(lines.size(), 1u);
    std::vector<ShapedGlyph> out;
    for (const detail::PlacedGlyph& g : lines.at(0).glyphs) {
        out.push_back({g.id, std::lround(g.x * 64), std::lround(-g.y * 64)});
    }
    return out;
}

TEST(Shaping, ArabicAndDevanagariMatchHbShape) {
    struct Line {
        const char* text;
        const char* font;  // DejaVu Sans has no Devanagari: Lohit Devanagari has
    };
    const Line lines[] = {
        {"مرحبا بالعالم", tavik_test::dejavu_sans},            // joining forms, right to left
        {"لا إله إلا الله", tavik_test::dejavu_sans},           // the lam-alef ligature
        {"بِسْمِ اللَّهِ", tavik_test::dejavu_sans},             // marks placed on their bases
        {"नमस्ते दुनिया", tavik_test::lohit_devanagari},         // conjuncts and vowel signs
        {"क्षत्रिय श्रीमान् कि", tavik_test::lohit_devanagari},   // reordered i-matra, half forms
    };
    for (float size : {12.0f, 16.0f, 32.0f}) {
        for (const Line& line : lines) {
            SCOPED_TRACE(std::string(line.text) + " at " + std::to_string(size));
            const TavikFont font = TavikFont::from_file(line.font, size);
            const auto expected = hb_shape(line.text, size, line.font);
            ASSERT_GT(expected.size(), 3u);
            for (const ShapedGlyph& g : expected) ASSERT_NE(g.id, 0u) << "the font lacks a glyph";
            EXPECT_EQ(library_shape(font, line.text), expected);
        }
    }
}

TEST(Shaping, MixedLinesRunInBidirectionalOrder) {
    const TavikFont font = TavikFont::from_file(tavik_test::dejavu_sans, 16);
    // A right-to-left run inside a left-to-right line keeps its place and is
    // shaped right to left: its glyphs are hb-shape's for the run alone.
    const std::string arabic = "مرحبا";
    const auto mixed = library_shape(font, "abc " + arabic + " def");
    const auto alone = hb_shape(arabic, 16);
    const auto before = hb_shape("abc ", 16);
    ASSERT_EQ(mixed.size(), before.size() + alone.size() + 4);
    for (size_t i = 0; i < alone.size(); ++i) EXPECT_EQ(mixed[before.size() + i].id, alone[i].id) << i;
    // A line that begins right to left is laid out right to left: the
    // Latin word it ends with is shown first, on the left.
    const auto rtl_first = library_shape(font, arabic + " abc");
    const auto abc = hb_shape("abc", 16);
    for (size_t i = 0; i < abc.size(); ++i) EXPECT_EQ(rtl_first[i].id, abc[i].id) << i;
    // Digits in Arabic text stay in reading order, left to right.
    const auto digits = library_shape(font, "عام 2027");
    const auto digits_alone = hb_shape("2027", 16);
    for (size_t i = 0; i < digits_alone.size(); ++i) EXPECT_EQ(digits[i].id, digits_alone[i].id) << i;
}

}  // namespace
