// The display scale: each buffer pixel shown as a block of window pixels,
// and the mapping between the two for sizes and coordinates.
//
// The scaling happens here, into a second buffer of the window's size,
// rather than in the backends: every backend presents one pixel per pixel
// and needs nothing new, and the blocks are exact on all of them.
#include <algorithm>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "tavik/display/display.h"
#include "tavik/display/platform/clamp_p.h"
#include "tavik/display/platform/platform.h"
#include "tavik/display/window_limits_p.h"
#include "tavik/report/exception.h"

namespace tavik_library {

namespace {

constexpr uint32_t largest_scale = 8;

// One row, each pixel repeated `Scale` times. Scales 2 and 3 repeat four
// pixels at a time by shuffles; the others leave the loop to the compiler.
template <uint32_t Scale>
void widen_row(const uint32_t* __restrict source, uint32_t width, uint32_t* __restrict target) {
    uint32_t x = 0;
#if defined(__SSE2__)
    if constexpr (Scale == 2) {
        for (; x + 4 <= width; x += 4) {
            const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + x));
            auto* out = reinterpret_cast<__m128i*>(target + 2 * x);
            _mm_storeu_si128(out, _mm_unpacklo_epi32(p, p));
            _mm_storeu_si128(out + 1, _mm_unpackhi_epi32(p, p));
        }
    } else if constexpr (Scale == 3) {
        for (; x + 4 <= width; x += 4) {
            const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + x));
            auto* out = reinterpret_cast<__m128i*>(target + 3 * x);
            _mm_storeu_si128(out, _mm_shuffle_epi32(p, _MM_SHUFFLE(1, 0, 0, 0)));
            _mm_storeu_si128(out + 1, _mm_shuffle_epi32(p, _MM_SHUFFLE(2, 2, 1, 1)));
            _mm_storeu_si128(out + 2, _mm_shuffle_epi32(p, _MM_SHUFFLE(3, 3, 3, 2)));
        }
    }
#endif
    for (; x < width; ++x) {
        for (uint32_t k = 0; k < Scale; ++k) target[Scale * x + k] = source[x];
    }
}

template <uint32_t Scale>
void scale_blocks(const uint32_t* source, uint32_t width, uint32_t height, uint32_t* target) {
    const size_t row = size_t{width} * Scale;
    for (uint32_t y = 0; y < height; ++y) {
        uint32_t* first = target + size_t{y} * Scale * row;
        widen_row<Scale>(source + size_t{y} * width, width, first);
        // The other rows of the block are copies of its first.
        for (uint32_t k = 1; k < Scale; ++k) std::memcpy(first + k * row, first, row * sizeof(uint32_t));
    }
}

}  // namespace

void TavikDisplay::scale_buffer(const uint32_t* source, uint32_t width, uint32_t height, uint32_t scale,
                                uint32_t* target) {
    if (!source || !target) return;
    switch (scale) {
    case 1: std::memcpy(target, source, size_t{width} * height * sizeof(uint32_t)); break;
    case 2: scale_blocks<2>(source, width, height, target); break;
    case 3: scale_blocks<3>(source, width, height, target); break;
    case 4: scale_blocks<4>(source, width, height, target); break;
    case 5: scale_blocks<5>(source, width, height, target); break;
    case 6: scale_blocks<6>(source, width, height, target); break;
    case 7: scale_blocks<7>(source, width, height, target); break;
    case 8: scale_blocks<8>(source, width, height, target); break;
    default: break;
    }
}

uint32_t TavikDisplay::buffer_size(uint32_t window_pixels) const {
    // The whole buffer pixels that fit, and at least one: a window the user
    // shrinks below one block still shows part of a pixel.
    return std::max<uint32_t>(1, window_pixels / scale_);
}

int64_t TavikDisplay::window_coordinate(int32_t buffer_pixel) const {
    const int64_t s = scale_.load();
    return buffer_pixel * s + s / 2;
}

std::vector<uint32_t> TavikDisplay::scaled_pixels_for(uint32_t buffer_width, uint32_t buffer_height,
                                                      uint32_t scale) {
    const uint64_t s = scale;
    if (s == 1) return {};
    // A window of more pixels than a buffer may hold fails as a buffer would.
    const uint64_t count = uint64_t{buffer_width} * s * buffer_height * s;
    if (count > UINT32_MAX / sizeof(uint32_t)) throw std::bad_alloc();
    return std::vector<uint32_t>(static_cast<size_t>(count));
}

void TavikDisplay::present_scaled() {
    if (present_fitted()) return;
    const uint32_t s = scale_;
    if (s == 1) {
        device_context->present(buffer, width, height);
        return;
    }
    // Sized with the buffer, on the program's thread; never grown here,
    // where the window thread may be painting for an expose.
    if (scaled_pixels_.size() != size_t{width} * s * height * s) return;
    scale_buffer(buffer, width, height, s, scaled_pixels_.data());
    device_context->present(scaled_pixels_.data(), width * s, height * s);
}

TavikDisplay& TavikDisplay::set_scale(uint32_t new_scale) {
    if (new_scale < 1 || new_scale > largest_scale) {
        throw TavikArgumentException("TavikDisplay::set_scale() : Specified scale %u is not valid (1 to %u).",
                                     new_scale, largest_scale);
    }
    if (new_scale == scale_) return *this;
    detail::check_window_fits("TavikDisplay::set_scale()", width, height, new_scale);
    std::vector<uint32_t> new_pixels = scaled_pixels_for(width, height, new_scale);
    {
        std::unique_lock<std::mutex> lock = lock_buffer();
        scale_ = new_scale;
        scaled_pixels_.swap(new_pixels);
        fit_window_width_ = fit_window_height_ = 0;  // the window has the buffer's size again
    }
    if (!window) return *this;

    // As in resize(): the window thread handles the Size event before this
    // returns, and its handler takes the mutex.
    const platform::FrameExtents e = platform::frame_extents();
    window->set_outer_size(platform::clamp_to<uint32_t>(int64_t{window_size(width)} + e.left + e.right),
                           platform::clamp_to<uint32_t>(int64_t{window_size(height)} + e.top + e.bottom));
    window_width = width;
    window_height = height;
    is_resized = false;
    // The pointer now lies over another buffer pixel; the next motion says which.
    mouse_x = -1;
    mouse_y = -1;
    if (is_fullscreen) {
        move(platform::clamp_to<int>((int64_t{screen_width()} - window_size(width)) / 2),
             platform::clamp_to<int>((int64_t{screen_height()} - window_size(height)) / 2));
    }
    return paint();
}

uint32_t TavikDisplay::suggested_scale() { return std::clamp<uint32_t>(platform::suggested_scale(), 1, largest_scale); }

}  // namespace tavik_library
