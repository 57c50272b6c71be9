// Converting an image into the display's buffer, scaling, and painting.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "tavik/display/display.h"
#include "tavik/image/pixel_math_p.h"
#include "tavik/image/stats.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include "tavik/report/exception.h"

namespace tavik_library {

namespace {

// Three planes of bytes into 0x00RRGGBB pixels: the whole cost of showing a
// frame unchanged. Interleaving bytes (blue with green, red with zero, then
// the two pairs) builds 16 little-endian pixels at a time, which compilers
// do not find on their own from the shifts below.
void pack_pixels(uint32_t* __restrict target, const unsigned char* __restrict red,
                 const unsigned char* __restrict green, const unsigned char* __restrict blue, uint32_t count) {
    uint32_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= count; i += 16) {
        const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(red + i));
        const __m128i g = _mm_loadu_si128(reinterpret_cast<const __m128i*>(green + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(blue + i));
        const __m128i bg_low = _mm_unpacklo_epi8(b, g), bg_high = _mm_unpackhi_epi8(b, g);
        const __m128i r0_low = _mm_unpacklo_epi8(r, zero), r0_high = _mm_unpackhi_epi8(r, zero);
        auto* out = reinterpret_cast<__m128i*>(target + i);
        _mm_storeu_si128(out, _mm_unpacklo_epi16(bg_low, r0_low));
        _mm_storeu_si128(out + 1, _mm_unpackhi_epi16(bg_low, r0_low));
        _mm_storeu_si128(out + 2, _mm_unpacklo_epi16(bg_high, r0_high));
        _mm_storeu_si128(out + 3, _mm_unpackhi_epi16(bg_high, r0_high));
    }
#endif
    for (; i < count; ++i) target[i] = (uint32_t{red[i]} << 16) | (uint32_t{green[i]} << 8) | blue[i];
}

}  // namespace

TavikDisplay& TavikDisplay::display(const Tavik<unsigned char>& image) {
    _render_image(image);
    return paint();
}

TavikDisplay& TavikDisplay::_render_image(const Tavik<unsigned char>& image) {
    if (image.is_empty()) {
        throw TavikArgumentException("TavikDisplay::_render_image() : Specified input image (%u,%u,%u,%u,%p) is empty.",
                                     image.width, image.height, image.depth, image.channels,
                                     static_cast<const void*>(image.data));
    }
    if (image.depth != 1) {
        return _render_image(image.get_projections(image.width / 2, image.height / 2, image.depth / 2));
    }

    const uint32_t plane = image.width * image.height;
    const unsigned char* red = image.data;
    const unsigned char* green = image.channels >= 2 ? image.data + plane : red;
    const unsigned char* blue = image.channels >= 3 ? image.data + 2 * plane : red;

    std::unique_lock<std::mutex> lock = lock_buffer();
    const bool in_place = image.width == width && image.height == height;
    std::unique_ptr<uint32_t[]> scratch;
    if (!in_place) scratch.reset(new uint32_t[plane]);
    uint32_t* target = in_place ? buffer : scratch.get();

    if (normalization == 0) {
        pack_pixels(target, red, green, blue, plane);
    } else {
        if (norm_max < norm_min || normalization == 1) {
            const TavikStats stats(image, false);
            norm_min = stats.min;
            norm_max = stats.max;
        }
        const int32_t low = detail::low_8_bits(norm_min);
        const int32_t high = detail::low_8_bits(norm_max);
        int32_t delta = static_cast<uint8_t>(high - low);
        if (delta == 0) delta = 1;
        // One intensity per value, the same for the three colours. The range
        // of mode 1 is the image's own, so every value lies inside it; a
        // stored range may not hold every value, which is clamped.
        uint32_t intensity[256];
        for (int32_t v = 0; v < 256; ++v) {
            const int32_t scaled = ((v - low) * 255) / delta;
            intensity[v] = normalization == 1 ? static_cast<uint8_t>(scaled)
                                              : static_cast<uint32_t>(std::clamp(scaled, 0, 255));
        }
        for (uint32_t i = 0; i < plane; ++i) {
            target[i] = (intensity[red[i]] << 16) | (intensity[green[i]] << 8) | intensity[blue[i]];
        }
    }
    if (!in_place) rescale_buffer(scratch.get(), image.width, image.height, buffer, width, height);
    return *this;
}

TavikDisplay& TavikDisplay::paint() {
    if (is_closed || !device_context) return *this;
    std::unique_lock<std::mutex> lock = lock_buffer();
    present_scaled();
    return *this;
}

namespace {

// Source index of each target index: positions accumulate a single-precision
// step, as the scaling has always done, so large sizes may pick a neighbour
// of the exact trunc(k * source / target). Indices stay inside the source.
std::vector<uint32_t> sample_indices(uint32_t source_size, uint32_t target_size) {
    std::vector<uint32_t> index(target_size + 1);
    const float step = static_cast<float>(source_size) / static_cast<float>(target_size);
    float position = 0.0f;
    for (uint32_t k = 0; k <= target_size; ++k) {
        const uint32_t i = static_cast<uint32_t>(position);
        index[k] = i < source_size ? i : source_size - 1;
        position += step;
    }
    return index;
}

}  // namespace

void TavikDisplay::rescale_buffer(const uint32_t* source, uint32_t source_width, uint32_t source_height,
                                  uint32_t* target, uint32_t target_width, uint32_t target_height) {
    if (!source || !target || source_width == 0 || source_height == 0 || target_width == 0 || target_height == 0) {
        return;
    }
    // Advances from one sampled column (row) to the next, computed once.
    const std::vector<uint32_t> columns = sample_indices(source_width, target_width);
    const std::vector<uint32_t> rows = sample_indices(source_height, target_height);
    std::vector<uint32_t> column_advance(target_width);
    for (uint32_t k = 0; k < target_width; ++k) column_advance[k] = columns[k + 1] - columns[k];
    std::vector<size_t> row_advance(target_height);
    for (uint32_t k = 0; k < target_height; ++k) row_advance[k] = size_t{rows[k + 1] - rows[k]} * source_width;

    const uint32_t* source_row = source + size_t{rows[0]} * source_width;
    uint32_t* target_row = target;
    for (uint32_t y = 0; y < target_height;) {
        const uint32_t* s = source_row + columns[0];
        for (uint32_t x = 0; x < target_width; ++x) {
            target_row[x] = *s;
            s += column_advance[x];
        }
        // Rows that sample the same source row are copies of this one.
        while (row_advance[y] == 0 && y + 1 < target_height) {
            std::memcpy(target_row + target_width, target_row, size_t{target_width} * sizeof(uint32_t));
            target_row += target_width;
            ++y;
        }
        source_row += row_advance[y];
        target_row += target_width;
        ++y;
    }
}

}  // namespace tavik_library
