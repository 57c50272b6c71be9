// Turning a picture upright by its EXIF orientation: the stored picture is
// kept whole, then handed on row by row in the orientation a viewer shows.
#include <cstring>
#include <utility>

#include "tavik/files/codecs_p.h"

namespace tavik_library::files {

OrientingSink::OrientingSink(PixelSink& target, int orientation) : target_(target), orientation_(orientation) {
    max_pixels = target.max_pixels;
}

// The target's checks on the upright picture, and this sink's own on the
// stored one.
void OrientingSink::check(const Layout& layout) const {
    check_size(layout, max_pixels, 1);
    Layout upright = layout;
    if (orientation_ >= 5) std::swap(upright.width, upright.height);
    target_.check(upright);
}

void OrientingSink::begin(const Layout& layout) {
    check_size(layout, max_pixels, 1);  // before the buffer; the target checks its own element size
    layout_ = layout;
    stored_.assign(layout.row_bytes() * layout.height, 0);
}

void OrientingSink::put_rows(uint32_t y, uint32_t count, const void* samples) {
    std::memcpy(stored_.data() + size_t{y} * layout_.row_bytes(), samples, size_t{count} * layout_.row_bytes());
}

void OrientingSink::put_pixels(uint32_t x, uint32_t y, uint32_t step, uint32_t count, const void* samples) {
    const size_t pixel = size_t{layout_.channels} * (layout_.bits / 8);
    const auto* in = static_cast<const uint8_t*>(samples);
    uint8_t* out = stored_.data() + (size_t{y} * layout_.width + x) * pixel;
    for (uint32_t i = 0; i < count; ++i) std::memcpy(out + size_t{i} * step * pixel, in + size_t{i} * pixel, pixel);
}

void OrientingSink::finish() {
    const uint32_t width = layout_.width, height = layout_.height;
    Layout upright = layout_;
    // 5 to 8 turn the picture a quarter: width and height swap.
    if (orientation_ >= 5) std::swap(upright.width, upright.height);
    target_.begin(upright);
    const size_t pixel = size_t{layout_.channels} * (layout_.bits / 8);
    std::vector<uint8_t> row(upright.row_bytes());
    for (uint32_t y = 0; y < upright.height; ++y) {
        for (uint32_t x = 0; x < upright.width; ++x) {
            // Where the pixel shown at (x, y) is stored.
            uint32_t sx = x, sy = y;
            switch (orientation_) {
                case 2: sx = width - 1 - x; break;
                case 3: sx = width - 1 - x, sy = height - 1 - y; break;
                case 4: sy = height - 1 - y; break;
                case 5: sx = y, sy = x; break;
                case 6: sx = y, sy = height - 1 - x; break;
                case 7: sx = width - 1 - y, sy = height - 1 - x; break;
                case 8: sx = width - 1 - y, sy = x; break;
                default: break;
            }
            std::memcpy(&row[x * pixel], &stored_[(size_t{sy} * width + sx) * pixel], pixel);
        }
        target_.put_rows(y, 1, row.data());
    }
    stored_.clear();
    stored_.shrink_to_fit();
}

}  // namespace tavik_library::files
