// The game's icon as a Windows icon file: one 64 x 64 image of 32-bit
// pixels, the form every Windows version and the installer builder read.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "tavik/image/image.h"

namespace tavik_kolvex {

// Writes `icon` (64 x 64, 3 channels, opaque) to `file`; false if that fails.
inline bool write_ico(const tavik_library::Tavik<unsigned char>& icon, const char* file) {
    constexpr uint32_t side = 64;
    constexpr uint32_t pixel_bytes = side * side * 4, mask_bytes = side * side / 8;  // mask rows of 8 bytes
    constexpr uint32_t image_bytes = 40 + pixel_bytes + mask_bytes;
    std::vector<uint8_t> bytes;
    const auto put = [&](uint32_t value, int size) {
        for (int i = 0; i < size; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    // The directory: reserved, type 1 (icon), one image; its entry (0 in the
    // size bytes means 256, so 64 is written as it is).
    put(0, 2), put(1, 2), put(1, 2);
    put(side, 1), put(side, 1), put(0, 1), put(0, 1), put(1, 2), put(32, 2), put(image_bytes, 4), put(6 + 16, 4);
    // The image: a BITMAPINFOHEADER whose height counts the colour rows and
    // the mask's, then BGRA rows from the bottom up, then the mask (all
    // clear: the alpha says what shows).
    put(40, 4), put(side, 4), put(side * 2, 4), put(1, 2), put(32, 2), put(0, 4), put(pixel_bytes + mask_bytes, 4);
    put(0, 4), put(0, 4), put(0, 4), put(0, 4);
    const size_t plane = size_t{side} * side;
    for (uint32_t y = side; y-- > 0;) {
        for (uint32_t x = 0; x < side; ++x) {
            const size_t i = size_t{y} * side + x;
            put(icon.data[2 * plane + i], 1), put(icon.data[plane + i], 1), put(icon.data[i], 1), put(255, 1);
        }
    }
    bytes.resize(bytes.size() + mask_bytes, 0);
    std::FILE* out = std::fopen(file, "wb");
    if (!out) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    return std::fclose(out) == 0 && written;
}

}  // namespace tavik_kolvex
