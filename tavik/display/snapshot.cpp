// A copy of what the display shows, as an image.
#include "tavik/display/display.h"

namespace tavik_library {

// The lock is held until return, so size and pixels stay consistent; the image has the buffer's
// size, whatever the display scale.
Tavik<unsigned char> TavikDisplay::get_snapshot() {
    std::unique_lock<std::mutex> lock = lock_buffer();
    if (!buffer || width == 0 || height == 0) return {};
    Tavik<unsigned char> snapshot(width, height, 1, 3);
    const size_t plane = size_t{width} * height;
    unsigned char* red = snapshot.data;
    unsigned char* green = red + plane;
    unsigned char* blue = green + plane;
    for (size_t i = 0; i < plane; ++i) {
        const uint32_t pixel = buffer[i];
        // The casts keep only the low 8 bits: 0x00112233 gives 0x11, 0x22, 0x33, and the top byte
        // is dropped.
        red[i] = static_cast<unsigned char>(pixel >> 16);
        green[i] = static_cast<unsigned char>(pixel >> 8);
        blue[i] = static_cast<unsigned char>(pixel);
    }
    return snapshot;
}

}  // namespace tavik_library
