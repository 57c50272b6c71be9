// draw_text: a string in a bitmap font, in a foreground colour over an
// optional background, into the instance or into an image sized to it.
#include <algorithm>
#include <cstdint>

#include "image/image.h"
#include "image/list.h"
#include "report/exception.h"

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

}  // namespace

template <typename T>
Tavik<T>& Tavik<T>::draw_text(const char* text, int x0, int y0, const T* foreground_color, const T* background_color,
                              uint32_t font_height, float opacity) {
    const TavikList<T> font = TavikList<T>::get_font(font_height);
    return draw_text(text, x0, y0, foreground_color, background_color, font, opacity);
}

template <typename T>
Tavik<T>& Tavik<T>::draw_text(const char* text, int x0, int y0, const T* foreground_color, const T* background_color,
                              const TavikList<T>& font, float opacity) {
    if (text == nullptr) {
        throw TavikArgumentException("Tavik<%s>::draw_text() : Specified input string is (null).", type_name());
    }
    if (font.is_empty()) {
        throw TavikArgumentException("Tavik<%s>::draw_text() : Specified font (%u,%p) is empty.", type_name(),
                                     font.size, static_cast<void*>(font.data));
    }
    const Tavik<T>& space = space_of(font);
    const unsigned char* codes = reinterpret_cast<const unsigned char*>(text);

    if (is_empty()) {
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
        assign(uint32_t(std::min<int64_t>(width, UINT32_MAX)), uint32_t(std::min<int64_t>(height, UINT32_MAX)), 1,
               space.channels);
        if (!is_empty()) {
            fill(0);
            if (background_color != nullptr) {
                for (uint32_t k = 0; k < channels; ++k) get_shared_channel(k).fill(background_color[k]);
            }
        }
    }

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
        letter = font.data[*c];
        // A glyph without pixels has nothing to draw and no width to advance.
        if (letter.is_empty()) continue;
        if (x > INT32_MAX || y > INT32_MAX) {
            x += letter.width;
            continue;
        }
        const Tavik<T>& mask = *c + 256u < font.size ? font.data[*c + 256] : font.data[*c];
        const uint32_t shared_channels = std::min(letter.channels, channels);
        const uint32_t plane = letter.width * letter.height;

        if (foreground_color != nullptr) {
            for (uint32_t p = 0; p < plane; ++p) {
                if (!inked(mask, p % letter.width, p / letter.width)) continue;
                for (uint32_t k = 0; k < shared_channels; ++k) {
                    T& value = letter.data[p + k * plane * letter.depth];
                    value = T(foreground_color[k] * value);
                }
            }
        }
        if (background_color != nullptr) {
            for (uint32_t p = 0; p < plane; ++p) {
                if (inked(mask, p % letter.width, p / letter.width)) continue;
                for (uint32_t k = 0; k < shared_channels; ++k) letter.data[p + k * plane * letter.depth] = background_color[k];
            }
            draw_image(letter, int(x), int(y), 0, 0, opacity);
        } else if (font.size >= 512) {
            draw_image(letter, font.data[*c + 256], int(x), int(y), 0, 0, opacity);
        } else {
            draw_image(letter, int(x), int(y), 0, 0, opacity);
        }
        x += letter.width;
    }
    return *this;
}

template Tavik<unsigned char>& Tavik<unsigned char>::draw_text(const char*, int, int, const unsigned char*,
                                                               const unsigned char*, uint32_t, float);
template Tavik<unsigned char>& Tavik<unsigned char>::draw_text(const char*, int, int, const unsigned char*,
                                                               const unsigned char*, const TavikList<unsigned char>&,
                                                               float);

}  // namespace tavik_library
