// The area mode shrinking a 2048 x 2048 x 1 x 3 picture to 256 x 256 (8x) and
// to 554 x 554 (3.7x), a new result each time, beside BM_OpenCVResizeArea
// (bench/opencv_bench.cpp) where that is built; and, as a second baseline
// within the library, the blur and linear shrink a thumbnail took before.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "tavik/image/image.h"

using namespace tavik_library;

namespace {
// Pseudo-random bytes, as bench/opencv_bench.cpp makes them (interleaved
// there, planar here: the same values per channel do not matter to the time).
Tavik<unsigned char> textured(uint32_t width, uint32_t height) {
    Tavik<unsigned char> image(width, height, 1, 3);
    uint32_t state = 12345;
    for (uint32_t i = 0; i < image.size(); ++i) {
        state = state * 1103515245u + 12345u;
        image.data[i] = uint8_t(state >> 24);
    }
    return image;
}
}  // namespace

// Arguments: source side, target side.
static void BM_ResizeArea(benchmark::State& state) {
    const Tavik<unsigned char> source = textured(uint32_t(state.range(0)), uint32_t(state.range(0)));
    const int target = int(state.range(1));
    for (auto _ : state) {
        Tavik<unsigned char> resized = source.get_resize(target, target, 1, 3, TavikInterpolation::area);
        benchmark::DoNotOptimize(resized.data);
    }
}
BENCHMARK(BM_ResizeArea)->ArgNames({"from", "to"})->Args({2048, 256})->Args({2048, 554})->Unit(benchmark::kMillisecond);

// What a thumbnail needed before the area mode: a blur against aliasing,
// then a linear shrink.
static void BM_ResizeBlurThenLinear(benchmark::State& state) {
    const Tavik<unsigned char> source = textured(uint32_t(state.range(0)), uint32_t(state.range(0)));
    const int target = int(state.range(1));
    const float sigma = 0.5f * float(state.range(0)) / float(target);
    for (auto _ : state) {
        Tavik<unsigned char> blurred = source;
        blurred.blur(sigma, sigma, 0);
        Tavik<unsigned char> resized = blurred.get_resize(target, target, 1, 3, TavikInterpolation::linear);
        benchmark::DoNotOptimize(resized.data);
    }
}
BENCHMARK(BM_ResizeBlurThenLinear)->ArgNames({"from", "to"})->Args({2048, 256})->Unit(benchmark::kMillisecond);
