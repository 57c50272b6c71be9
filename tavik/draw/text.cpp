// draw_text: a string in a bitmap font, in a foreground colour over an
// optional background, into the instance or into an image sized to it.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "tavik/draw/font_p.h"
#include "tavik/draw/opacity_p.h"
#include "tavik/image/image.h"
#include "tavik/image/list.h"
#include "tavik/image/plain_paths_p.h"
#include "tavik/report/exception.h"

namespace tavik_library {

namespace {

constexpr unsigned char tab = 9;
constexpr unsigned char newline = 10;

// Glyph 32 sets the tab width and the line height; a font too short to have
// one has neither.
const Tavik<unsigned char>& space_of(const TavikList<unsigned char>& font) {
    static const Tavik<unsigned char> none;
    return font.size > 32 ? font.data[32] : none;
}

// Whether the mask inks the letter's pixel (x, y); outside the mask nothing is inked.
bool inked(const Tavik<unsigned char>& mask, uint32_t x, uint32_t y) {
    return x < mask.width && y < mask.height && mask.data[x + y * mask.width] != 0;
}

// One glyph drawn at opacity 1 straight from the font, with what drawing its
// coloured copy below gives: an inked pixel takes the glyph's value (times the
// foreground colour when there is one), any other the background colour, or
// with a mask list keeps the image's value (a mask of 0 and 1 at opacity 1
// weighs each element 0 or 1), or without one takes the glyph's value. False,
// with nothing drawn, where that does not hold: a glyph of several slices,
// a mask of another size, or a mask row that is not all 0 and 1.
template <typename T>
bool draw_opaque_glyph(Tavik<T>& image, const Tavik<T>& glyph, const Tavik<T>& mask, bool masked, int64_t x,
                       int64_t y, const T* foreground_color, const T* background_color) {
    if (glyph.depth != 1 || mask.width != glyph.width || mask.height != glyph.height) return false;
    const int64_t first_column = std::max<int64_t>(0, -x), end_column = std::min<int64_t>(glyph.width, image.width - x);
    const int64_t first_row = std::max<int64_t>(0, -y), end_row = std::min<int64_t>(glyph.height, image.height - y);
    if (first_column >= end_column || first_row >= end_row) return true;
    const uint32_t columns = uint32_t(end_column - first_column);
    const bool keeps_uninked = masked && background_color == nullptr;
    if (keeps_uninked) {
        bool any_above_1 = false;
        for (int64_t r = first_row; r < end_row; ++r) {
            const T* m = mask.data + r * glyph.width + first_column;
            for (uint32_t i = 0; i < columns; ++i) any_above_1 |= m[i] > 1;
        }
        if (any_above_1) return false;
    }
    const uint32_t shared_channels = std::min(glyph.channels, image.channels);
    const size_t glyph_plane = size_t{glyph.width} * glyph.height;
    for (uint32_t k = 0; k < shared_channels; ++k) {
        // Without a foreground colour the ink is 1: T(1 x v) is v.
        const T ink = foreground_color != nullptr ? foreground_color[k] : T(1);
        const T paper = background_color != nullptr ? background_color[k] : T(0);
        for (int64_t r = first_row; r < end_row; ++r) {
            const T* __restrict const from = glyph.data + k * glyph_plane + r * glyph.width + first_column;
            const T* __restrict const m = mask.data + r * glyph.width + first_column;
            T* __restrict const to = image.data + image.offset(uint32_t(x + first_column), uint32_t(y + r), 0, k);
            // Selected by bit masks rather than branches: ink and paper
            // alternate too irregularly to be predicted.
            const auto select = [](T inked, T mask_value, T other) {
                const T all = T(T(0) - T(mask_value != 0));
                return T((inked & all) | (other & T(~all)));
            };
            if (keeps_uninked) {
                for (uint32_t i = 0; i < columns; ++i) to[i] = select(T(ink * from[i]), m[i], to[i]);
            } else if (background_color != nullptr) {
                for (uint32_t i = 0; i < columns; ++i) to[i] = select(T(ink * from[i]), m[i], paper);
            } else {
                for (uint32_t i = 0; i < columns; ++i) to[i] = select(T(ink * from[i]), m[i], from[i]);
            }
        }
    }
    return true;
}

// A glyph of the form GlyphInk describes, drawn at opacity 1 from its bits:
// an inked pixel takes the foreground colour (the glyph's 1 times it, or 1
// without one), any other the background colour, or without one keeps the
// image's value, which is what draw_opaque_glyph gives for such a glyph.
void draw_inked_glyph(Tavik<unsigned char>& image, const detail::GlyphInk& ink, uint32_t glyph_width, int64_t x,
                      int64_t y, const unsigned char* foreground_color, const unsigned char* background_color) {
    const int64_t glyph_height = int64_t(ink.rows.size());
    const int64_t first_column = std::max<int64_t>(0, -x), end_column = std::min<int64_t>(glyph_width, image.width - x);
    const int64_t first_row = std::max<int64_t>(0, -y), end_row = std::min<int64_t>(glyph_height, image.height - y);
    if (first_column >= end_column || first_row >= end_row) return;
    const uint32_t columns = uint32_t(end_column - first_column);
    const uint32_t shared_channels = std::min(3u, image.channels);
    if (columns == glyph_width && end_row - first_row == glyph_height) {
        // All of it inside the image: the background, then one pass over the
        // inked pixels, which takes no branch that depends on the ink.
        const size_t channel_stride = size_t{image.width} * image.height * image.depth;
        unsigned char* const origin = image.data + image.offset(uint32_t(x), uint32_t(y), 0, 0);
        unsigned char colours[3];
        for (uint32_t k = 0; k < shared_channels; ++k) {
            colours[k] = foreground_color != nullptr ? foreground_color[k] : 1;
            if (background_color == nullptr) continue;
            for (int64_t r = 0; r < glyph_height; ++r) {
                std::memset(origin + k * channel_stride + size_t(r) * image.width, background_color[k], glyph_width);
            }
        }
        for (const uint16_t pixel : ink.pixels) {
            unsigned char* const to = origin + size_t{pixel / 64u} * image.width + pixel % 64u;
            for (uint32_t k = 0; k < shared_channels; ++k) to[k * channel_stride] = colours[k];
        }
        return;
    }
    const uint64_t within = columns == 64 ? ~uint64_t{0} : (uint64_t{1} << columns) - 1;
    for (int64_t r = first_row; r < end_row; ++r) {
        const uint64_t row_bits = (ink.rows[size_t(r)] >> first_column) & within;
        for (uint32_t k = 0; k < shared_channels; ++k) {
            unsigned char* const to = image.data + image.offset(uint32_t(x + first_column), uint32_t(y + r), 0, k);
            const unsigned char colour = foreground_color != nullptr ? foreground_color[k] : 1;
            if (background_color != nullptr) {
                const unsigned char paper = background_color[k];
                for (uint32_t i = 0; i < columns; ++i) to[i] = (row_bits >> i & 1) != 0 ? colour : paper;
            } else {
                for (uint64_t bits = row_bits; bits != 0; bits &= bits - 1) to[std::countr_zero(bits)] = colour;
            }
        }
    }
}

// draw_text in `font`; `ink`, where given, holds the ink of the font's
// glyphs 0 to 255 (a cached built-in font's).
template <typename T>
void draw_text_in(Tavik<T>& image, const char* text, int x0, int y0, const T* foreground_color,
                  const T* background_color, const TavikList<T>& font, const detail::GlyphInk* ink, float opacity) {
    if (text == nullptr) {
        throw TavikArgumentException("Tavik<%s>::draw_text() : Specified input string is (null).",
                                     Tavik<T>::type_name());
    }
    if (font.is_empty()) {
        throw TavikArgumentException("Tavik<%s>::draw_text() : Specified font (%u,%p) is empty.",
                                     Tavik<T>::type_name(), font.size, static_cast<void*>(font.data));
    }
    const Tavik<T>& space = space_of(font);
    const unsigned char* codes = reinterpret_cast<const unsigned char*>(text);

    if (image.is_empty()) {
        // Measured with the same advances as the drawing below, so the text fits exactly.
        int64_t line_width = 0, widest = 0, lines = 0;
        for (const unsigned char* c = codes; *c != 0; ++c) {
            if (*c == tab) {
                line_width += 4 * int64_t{space.width};
            } else if (*c == newline) {
                ++lines;
                widest = std::max(widest, line_width);
                line_width = 0;
            } else if (*c < font.size) {
                line_width += font.data[*c].width;
            }
        }
        if (line_width != 0) {
            ++lines;
            widest = std::max(widest, line_width);
        }
        // A size that would come out negative (text far to the upper left) is no image at all.
        const int64_t width = std::max<int64_t>(0, x0 + widest);
        const int64_t height = std::max<int64_t>(0, y0 + lines * space.height);
        image.assign(uint32_t(std::min<int64_t>(width, UINT32_MAX)), uint32_t(std::min<int64_t>(height, UINT32_MAX)),
                     1, space.channels);
        if (!image.is_empty()) {
            image.fill(0);
            if (background_color != nullptr) {
                for (uint32_t k = 0; k < image.channels; ++k) image.get_shared_channel(k).fill(background_color[k]);
            }
        }
    }

    const bool fast_glyphs = opacity == 1.0f && !detail::plain_paths_only();
    Tavik<T> letter;
    // The pen moves in 64 bits: past the largest int it is outside every image.
    int64_t x = x0, y = y0;
    for (const unsigned char* c = codes; *c != 0; ++c) {
        if (*c == tab) {
            x += 4 * int64_t{space.width};
            continue;
        }
        if (*c == newline) {
            x = x0;
            y += space.height;
            continue;
        }
        if (*c >= font.size) continue;
        const Tavik<T>& glyph = font.data[*c];
        // A glyph without pixels has nothing to draw and no width to advance.
        if (glyph.is_empty()) continue;
        if (x > INT32_MAX || y > INT32_MAX) {
            x += glyph.width;
            continue;
        }
        if constexpr (std::is_same_v<T, unsigned char>) {
            if (fast_glyphs && ink != nullptr && !ink[*c].rows.empty()) {
                draw_inked_glyph(image, ink[*c], glyph.width, x, y, foreground_color, background_color);
                x += glyph.width;
                continue;
            }
        }
        const Tavik<T>& mask = *c + 256u < font.size ? font.data[*c + 256] : font.data[*c];
        if (fast_glyphs && draw_opaque_glyph(image, glyph, mask, font.size >= 512, x, y, foreground_color,
                                                 background_color)) {
            x += glyph.width;
            continue;
        }
        letter = glyph;
        const uint32_t shared_channels = std::min(letter.channels, image.channels);
        const uint32_t plane = letter.width * letter.height;

        // A mask of the glyph's own size (the built-in fonts') is read in
        // place, a plane at a time; any other by the pixel's position.
        const bool mask_in_step = mask.width == letter.width && mask.height == letter.height;
        if (foreground_color != nullptr) {
            for (uint32_t k = 0; k < shared_channels; ++k) {
                T* const values = letter.data + size_t{k} * plane * letter.depth;
                const T ink_value = foreground_color[k];
                if (mask_in_step) {
                    for (uint32_t p = 0; p < plane; ++p) {
                        if (mask.data[p] != 0) values[p] = T(ink_value * values[p]);
                    }
                } else {
                    for (uint32_t p = 0; p < plane; ++p) {
                        if (inked(mask, p % letter.width, p / letter.width)) values[p] = T(ink_value * values[p]);
                    }
                }
            }
        }
        if (background_color != nullptr) {
            for (uint32_t k = 0; k < shared_channels; ++k) {
                T* const values = letter.data + size_t{k} * plane * letter.depth;
                const T paper = background_color[k];
                if (mask_in_step) {
                    for (uint32_t p = 0; p < plane; ++p) {
                        if (mask.data[p] == 0) values[p] = paper;
                    }
                } else {
                    for (uint32_t p = 0; p < plane; ++p) {
                        if (!inked(mask, p % letter.width, p / letter.width)) values[p] = paper;
                    }
                }
            }
            image.draw_image(letter, int(x), int(y), 0, 0, opacity);
        } else if (font.size >= 512) {
            image.draw_image(letter, font.data[*c + 256], int(x), int(y), 0, 0, opacity);
        } else {
            image.draw_image(letter, int(x), int(y), 0, 0, opacity);
        }
        x += letter.width;
    }
}

}  // namespace

// The wider pixel types: the text is first drawn into an unsigned char plane
// of the target's size as 2 where inked and 1 elsewhere in a glyph's box;
// then every channel the glyphs have takes the foreground colour where inked
// (1, the glyphs' own value, without one) and the background colour
// elsewhere in the boxes (kept without one), blended by the opacity rule and
// stored by the type's rule.
template <typename T>
void draw_text_by_ink(Tavik<T>& image, const char* text, int x0, int y0, const T* foreground_color,
                      const T* background_color, uint32_t font_height, float opacity) {
    if (text == nullptr) {
        throw TavikArgumentException("Tavik<%s>::draw_text() : Specified input string is (null).",
                                     Tavik<T>::type_name());
    }
    constexpr unsigned char inked = 2, boxed = 1;
    const unsigned char ink_value[3] = {inked, inked, inked}, box_value[3] = {boxed, boxed, boxed};
    Tavik<unsigned char> ink;
    if (image.is_empty()) {
        // Sized as an empty unsigned char image would be, then filled as it is.
        ink.draw_text(text, x0, y0, ink_value, box_value, font_height, 1.0f);
        image.assign(ink.width, ink.height, ink.depth, ink.channels);
        if (image.is_empty()) return;
        image.fill(T(0));
        if (background_color != nullptr) {
            for (uint32_t k = 0; k < image.channels; ++k) {
                std::fill_n(image.data + size_t{k} * image.width * image.height, size_t{image.width} * image.height,
                            background_color[k]);
            }
        }
    } else {
        ink.assign(image.width, image.height, 1, 1, 0);
        ink.draw_text(text, x0, y0, ink_value, box_value, font_height, 1.0f);
    }
    // The glyphs of the built-in fonts have three channels; the text lands
    // in slice 0.
    const uint32_t glyph_channels = std::min(image.channels, 3u);
    const size_t plane = size_t{image.width} * image.height;
    const size_t channel_stride = plane * image.depth;
    const detail::OpacityWeights weights(opacity);
    for (uint32_t k = 0; k < glyph_channels; ++k) {
        T* const values = image.data + k * channel_stride;
        for (size_t p = 0; p < plane; ++p) {
            const unsigned char code = ink.data[p];
            if (code != inked && (code != boxed || background_color == nullptr)) continue;
            const T value =
                code == inked ? (foreground_color != nullptr ? foreground_color[k] : T(1)) : background_color[k];
            values[p] = opacity >= 1 ? value : weights.blend_as<T>(double(value), double(values[p]));
        }
    }
}

template <typename T>
Tavik<T>& Tavik<T>::draw_text(const char* text, int x0, int y0, const T* foreground_color, const T* background_color,
                              uint32_t font_height, float opacity) {
    if constexpr (std::is_same_v<T, unsigned char>) {
        // Drawn from the cached font itself, its glyphs from their bits: a
        // copy of all its glyphs would cost more than the drawing.
        const detail::BuiltInFont& font = detail::built_in_font(font_height);
        draw_text_in(*this, text, x0, y0, foreground_color, background_color, font.list, font.ink, opacity);
    } else {
        draw_text_by_ink(*this, text, x0, y0, foreground_color, background_color, font_height, opacity);
    }
    return *this;
}

template <typename T>
Tavik<T>& Tavik<T>::draw_text(const char* text, int x0, int y0, const T* foreground_color, const T* background_color,
                              const TavikList<T>& font, float opacity)
    requires detail::only_for_pixel_types<T, unsigned char>
{
    draw_text_in(*this, text, x0, y0, foreground_color, background_color, font, nullptr, opacity);
    return *this;
}

template Tavik<unsigned char>& Tavik<unsigned char>::draw_text(const char*, int, int, const unsigned char*,
                                                               const unsigned char*, uint32_t, float);
template Tavik<unsigned char>& Tavik<unsigned char>::draw_text(const char*, int, int, const unsigned char*,
                                                               const unsigned char*, const TavikList<unsigned char>&,
                                                               float);
template Tavik<int>& Tavik<int>::draw_text(const char*, int, int, const int*, const int*, uint32_t, float);
template Tavik<float>& Tavik<float>::draw_text(const char*, int, int, const float*, const float*, uint32_t, float);
template Tavik<double>& Tavik<double>::draw_text(const char*, int, int, const double*, const double*, uint32_t,
                                                 float);

}  // namespace tavik_library
