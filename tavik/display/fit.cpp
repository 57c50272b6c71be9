// Fitting the buffer to a window the user resized: the largest size with
// the buffer's shape that fits, centred on black. Like the display scale,
// the picture is made here, into a buffer of the window's size, so every
// backend presents one pixel per pixel as always.
#include <algorithm>
#include <new>

#include "tavik/display/display.h"

namespace tavik_library {

namespace {

// Bilinear blend of the four 0x00RRGGBB pixels around (fx, fy), in 1/256ths.
uint32_t blend(const uint32_t* buffer, uint32_t width, uint32_t height, uint64_t fx, uint64_t fy) {
    const uint32_t x0 = uint32_t(fx >> 8), y0 = uint32_t(fy >> 8);
    const uint32_t x1 = std::min(x0 + 1, width - 1), y1 = std::min(y0 + 1, height - 1);
    const uint32_t tx = uint32_t(fx & 255), ty = uint32_t(fy & 255);
    const uint32_t p[4] = {buffer[size_t{y0} * width + x0], buffer[size_t{y0} * width + x1],
                           buffer[size_t{y1} * width + x0], buffer[size_t{y1} * width + x1]};
    uint32_t result = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        auto c = [&](int i) { return (p[i] >> shift) & 255u; };
        const uint32_t top = c(0) * (256 - tx) + c(1) * tx, bottom = c(2) * (256 - tx) + c(3) * tx;
        result |= ((top * (256 - ty) + bottom * ty + 32768) >> 16) << shift;
    }
    return result;
}

// The source position, in 1/256ths of a pixel, of target pixel i's centre
// when `source` pixels are shown as `target`, clamped to the source.
uint64_t source_position(uint32_t i, uint32_t source, uint32_t target) {
    const int64_t p = ((2 * int64_t{i} + 1) * source * 256 / target - 256) / 2;
    return uint64_t(std::clamp<int64_t>(p, 0, int64_t{source - 1} * 256));
}

}  // namespace

TavikDisplay& TavikDisplay::set_fit_to_window(bool fit) {
    {
        std::unique_lock<std::mutex> lock = lock_buffer();
        fit_ = fit;
        if (!fit) {
            fit_window_width_ = fit_window_height_ = 0;
            fitted_pixels_ = {};
        }
    }
    return paint();
}

TavikDisplay::FitPlace TavikDisplay::fit_place() const {
    FitPlace place;
    const uint64_t W = fit_window_width_, H = fit_window_height_, w = width, h = height;
    if (W == 0 || H == 0 || w == 0 || h == 0) return place;
    // As wide as the window unless that makes it too tall.
    if (W * h <= H * w) {
        place.width = uint32_t(W);
        place.height = uint32_t(std::max<uint64_t>(1, h * W / w));
    } else {
        place.height = uint32_t(H);
        place.width = uint32_t(std::max<uint64_t>(1, w * H / h));
    }
    place.x = uint32_t((W - place.width) / 2);
    place.y = uint32_t((H - place.height) / 2);
    return place;
}

void TavikDisplay::fit_window_to(uint32_t window_width_pixels, uint32_t window_height_pixels) {
    const bool own_size = window_width_pixels == window_size(width) && window_height_pixels == window_size(height);
    // A window of more than 2^25 pixels (8192 x 4096) is shown as without
    // fitting rather than given a second buffer of its size.
    constexpr uint64_t largest_fitted = uint64_t{1} << 25;
    if (!fit_ || own_size || uint64_t{window_width_pixels} * window_height_pixels > largest_fitted) {
        fit_window_width_ = fit_window_height_ = 0;
        fitted_pixels_ = {};
        return;
    }
    try {
        fitted_pixels_.assign(size_t{window_width_pixels} * window_height_pixels, 0);
        fit_window_width_ = window_width_pixels;
        fit_window_height_ = window_height_pixels;
    } catch (const std::bad_alloc&) {
        // Too large to fit: shown as without fitting.
        fit_window_width_ = fit_window_height_ = 0;
        fitted_pixels_ = {};
    }
}

bool TavikDisplay::present_fitted() {
    if (!fit_ || fit_window_width_ == 0 || !buffer) return false;
    const size_t W = fit_window_width_, H = fit_window_height_;
    if (fitted_pixels_.size() != W * H) return false;
    const FitPlace place = fit_place();
    std::fill(fitted_pixels_.begin(), fitted_pixels_.end(), 0u);
    const bool whole = place.width % width == 0 && place.height % height == 0 &&
                       place.width / width == place.height / height;
    for (uint32_t y = 0; y < place.height; ++y) {
        uint32_t* row = fitted_pixels_.data() + (size_t{place.y} + y) * W + place.x;
        if (whole) {
            const uint32_t* from = buffer + size_t{y / (place.height / height)} * width;
            const uint32_t factor = place.width / width;
            for (uint32_t x = 0; x < place.width; ++x) row[x] = from[x / factor];
        } else {
            const uint64_t fy = source_position(y, height, place.height);
            for (uint32_t x = 0; x < place.width; ++x) {
                row[x] = blend(buffer, width, height, source_position(x, width, place.width), fy);
            }
        }
    }
    device_context->present(fitted_pixels_.data(), uint32_t(W), uint32_t(H));
    return true;
}

bool TavikDisplay::fitted_coordinate(uint32_t x, uint32_t y, int32_t& buffer_x, int32_t& buffer_y) const {
    if (!fit_ || fit_window_width_ == 0) return false;
    const FitPlace place = fit_place();
    const bool inside = x >= place.x && x < place.x + place.width && y >= place.y && y < place.y + place.height;
    buffer_x = inside ? int32_t(uint64_t{x - place.x} * width / place.width) : -1;
    buffer_y = inside ? int32_t(uint64_t{y - place.y} * height / place.height) : -1;
    return true;
}

}  // namespace tavik_library
