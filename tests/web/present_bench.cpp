// Presenting in a page: the time a display takes to show a frame
// (conversion and the canvas' copy), read by the web tests from the page's
// output line "present: MEAN ms per frame over N frames". The argument
// WIDTHxHEIGHT sets the size (default 256x360, the game's).
#include <chrono>
#include <cstdio>

#include "tavik/display/display.h"
#include "tavik/image/image.h"

int main(int argc, char** argv) {
    using namespace tavik_library;
    unsigned width = 256, height = 360;
    if (argc > 1) std::sscanf(argv[1], "%ux%u", &width, &height);
    Tavik<unsigned char> frame(width, height, 1, 3, 0);
    TavikDisplay display(frame, "Present");
    constexpr int frames = 500;
    auto total = std::chrono::steady_clock::duration::zero();
    for (int i = 0; i < frames; ++i) {
        // A picture that changes, so nothing can be skipped.
        frame.data[static_cast<size_t>(i) * 7 % frame.size()] = static_cast<unsigned char>(i);
        const auto began = std::chrono::steady_clock::now();
        display.display(frame);
        total += std::chrono::steady_clock::now() - began;
    }
    const double mean = std::chrono::duration<double, std::milli>(total).count() / frames;
    std::printf("present: %.3f ms per frame of %ux%u over %d frames\n", mean, width, height, frames);
    return 0;
}
