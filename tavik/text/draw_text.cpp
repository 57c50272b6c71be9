// The shaped draw_text() form: lines laid out by text/layout.cpp, glyphs
// rendered by FreeType (cached per font), coverage blended into slice 0.
#include <algorithm>
#include <cmath>

#include "tavik/image/image.h"
#include "tavik/report/exception.h"
#include "tavik/text/font.h"
#include "tavik/text/layout_p.h"
#include "tavik/vector/blend_coverage_p.h"

namespace tavik_library {

namespace {

// Fills the box [x0, x1) x [y0, y1), clipped, in every channel of slice 0.
template <typename T>
void fill_box(Tavik<T>& image, int64_t x0, int64_t y0, int64_t x1, int64_t y1, const T* color, float strength) {
    // Clipping is done in 64 bits before any pointer is formed: in an image 10 wide, a box from -5
    // to 20 becomes 0 to 10.
    x0 = std::max<int64_t>(x0, 0);
    y0 = std::max<int64_t>(y0, 0);
    x1 = std::min<int64_t>(x1, image.width);
    y1 = std::min<int64_t>(y1, image.height);
    // An empty span must leave here, because a negative x1 - x0 would become a huge size_t in the
    // vector below. An empty y range needs no test, as the loop then does not run.
    if (x0 >= x1) return;
    const std::vector<uint8_t> whole(size_t(x1 - x0), 255);
    // Channels are separate planes, so the same pixel of the next channel lies this many values
    // further on.
    const uint64_t channel_stride = uint64_t{image.width} * image.height * image.depth;
    for (int64_t y = y0; y < y1; ++y) {
        T* row = image.data + uint64_t(y) * image.width + uint64_t(x0);
        for (uint32_t k = 0; k < image.channels; ++k, row += channel_stride) {
            detail::blend_coverage_run(row, whole.data(), x1 - x0, color[k], strength);
        }
    }
}

// Pixel positions far beyond any image, kept within int64_t.
int64_t pixel(double v) { return int64_t(std::clamp(std::floor(v + 0.5), -4e15, 4e15)); }

}  // namespace

template <typename T>
Tavik<T>& Tavik<T>::draw_text(const char* text, int x, int y, const TavikFont& font, const T* color,
                              const T* background_color, float opacity, TavikTextAlign align) {
    char who[64];
    std::snprintf(who, sizeof who, "Tavik<%s>::draw_text()", type_name());
    if (text == nullptr) throw TavikArgumentException("%s : Specified text is (null).", who);
    if (color == nullptr) throw TavikArgumentException("%s : Specified color is (null).", who);
    if (font.is_empty()) throw TavikArgumentException("%s : Specified font is empty.", who);
    // The text is checked even where nothing would be drawn.
    const std::vector<detail::TextLine> lines = detail::lay_out_text(font.instance(), text, who);
    const float strength = detail::coverage_opacity(opacity);
    // Nothing to draw is a normal result, but it is reached only after the arguments and the text
    // have passed their checks.
    if (data == nullptr || width == 0 || height == 0 || strength <= 0) return *this;

    // The widest line gives the block its width for the background; each line is still aligned by
    // its own width further down.
    float block_width = 0;
    for (const detail::TextLine& line : lines) block_width = std::max(block_width, line.width);
    const double line_height = font.line_height();
    const double anchor = x;
    // With x = 100 and a block 60 wide, the block starts at 100, 70 or 40 for left, center and
    // right.
    const double block_left = align == TavikTextAlign::left     ? anchor
                              : align == TavikTextAlign::center ? anchor - block_width / 2.0
                                                                : anchor - block_width;
    // The background goes down before any glyph, so that the text is blended over it.
    if (background_color != nullptr) {
        fill_box(*this, pixel(block_left), y, pixel(block_left + block_width), pixel(y + line_height * double(lines.size())),
                 background_color, strength);
    }
    const uint64_t channel_stride = uint64_t{width} * height * depth;
    // y is the top of the block, so the first baseline lies one ascent lower, rounded up: y = 10
    // and an ascent of 14.3 give 25.
    const double first_baseline = y + std::ceil(double{font.ascent()});
    std::vector<uint32_t> ids;
    for (size_t i = 0; i < lines.size(); ++i) {
        const detail::TextLine& line = lines[i];
        const double line_left = align == TavikTextAlign::left     ? anchor
                                 : align == TavikTextAlign::center ? anchor - line.width / 2.0
                                                                   : anchor - line.width;
        // Rounding the whole multiple keeps errors from adding up: at 19.4 per line the offsets
        // are 0, 19, 39 and 58, where a rounded step would reach only 57.
        const double baseline = first_baseline + std::floor(line_height * double(i) + 0.5);
        // Glyphs reach at most a few ems from their pen position (larger
        // ones are not rendered), so lines and glyphs farther out are skipped.
        const double reach = 8 * double{font.size()} + 64;
        if (baseline - reach > double(height) || baseline + reach < 0) continue;
        // The ids keep the glyph order, because the loop below pairs bitmaps[g] with
        // line.glyphs[g].
        ids.clear();
        for (const detail::PlacedGlyph& placed : line.glyphs) ids.push_back(placed.id);
        const auto bitmaps = font.instance().glyphs(ids);
        for (size_t g = 0; g < line.glyphs.size(); ++g) {
            const detail::PlacedGlyph& placed = line.glyphs[g];
            const int64_t pen_x = pixel(line_left + placed.x), pen_y = pixel(baseline + placed.y);
            if (double(pen_x) > double(width) + reach) break;
            const detail::GlyphBitmap* glyph = bitmaps[g].get();
            // The glyph's top is measured upwards from the baseline while image rows count
            // downwards: pen_y = 25 and a top of 12 put its first row at 13.
            const int64_t gx = pen_x + glyph->left, gy = pen_y - glyph->top;
            // The glyph's columns and rows inside the image.
            const int64_t c0 = std::max<int64_t>(0, -gx), c1 = std::min<int64_t>(glyph->width, int64_t(width) - gx);
            const int64_t r0 = std::max<int64_t>(0, -gy), r1 = std::min<int64_t>(glyph->rows, int64_t(height) - gy);
            // Past this test gx + c0 and gy + r lie inside the image, so the unsigned casts below
            // never see a negative number.
            if (c0 >= c1 || r0 >= r1) continue;
            for (int64_t r = r0; r < r1; ++r) {
                const uint8_t* coverage = glyph->coverage.data() + r * glyph->width + c0;
                T* row = data + uint64_t(gy + r) * width + uint64_t(gx + c0);
                for (uint32_t k = 0; k < channels; ++k, row += channel_stride) {
                    detail::blend_coverage_run(row, coverage, c1 - c0, color[k], strength);
                }
            }
        }
    }
    return *this;
}

#define TAVIK_SHAPED_TEXT(T)                                                                                    \
    template Tavik<T>& Tavik<T>::draw_text(const char*, int, int, const TavikFont&, const T*, const T*, float, \
                                           TavikTextAlign);
// The template's body is in this source file, so a further pixel type needs its own line here to
// link.
TAVIK_SHAPED_TEXT(unsigned char)
TAVIK_SHAPED_TEXT(int)
TAVIK_SHAPED_TEXT(float)
TAVIK_SHAPED_TEXT(double)

}  // namespace tavik_library
