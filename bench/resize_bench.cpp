// Nearest and linear resizing of 1024 x 1024 x 1 x 3 to twice and half its
// size, beside memcpy of the output's bytes; and every mode doubling the
// game's 256 x 360 x 1 x 3 and a 2048 x 2048 x 1 x 3 image, a new result each
// time as a user gets it (beside BM_OpenCVResize2x where that is built).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "tavik/image/image.h"

using namespace tavik_library;

namespace {
constexpr uint32_t side = 1024;

Tavik<unsigned char> patterned() {
    Tavik<unsigned char> image(side, side, 1, 3);
    for (uint32_t i = 0; i < image.size(); ++i) image.data[i] = static_cast<unsigned char>(i * 7 + (i >> 11));
    return image;
}

// Time per output pixel (three elements) is the figure to compare.
void report_pixels(benchmark::State& state, uint32_t target_side) {
    state.counters["output_pixels"] = benchmark::Counter(double(target_side) * target_side,
                                                         benchmark::Counter::kIsIterationInvariantRate |
                                                             benchmark::Counter::kInvert);
}
}  // namespace

// Arguments: interpolation mode, target side.
static void BM_Resize(benchmark::State& state) {
    const Tavik<unsigned char> source = patterned();
    const int mode = int(state.range(0)), target_side = int(state.range(1));
    for (auto _ : state) {
        Tavik<unsigned char> resized = source.get_resize(target_side, target_side, 1, 3, uint32_t(mode), -1);
        benchmark::DoNotOptimize(resized.data);
    }
    report_pixels(state, uint32_t(target_side));
}
BENCHMARK(BM_Resize)
    ->ArgNames({"mode", "side"})
    ->Args({1, 2 * side})
    ->Args({1, side / 2})
    ->Args({3, 2 * side})
    ->Args({3, side / 2})
    ->Unit(benchmark::kMillisecond);

// Baseline: a memcpy of as many bytes as the resized image holds.
static void BM_ResizeMemcpyBaseline(benchmark::State& state) {
    const uint32_t target_side = uint32_t(state.range(0));
    const size_t bytes = size_t{target_side} * target_side * 3;
    std::vector<unsigned char> source(bytes, 7), target(bytes, 1);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), bytes);
        benchmark::DoNotOptimize(target.data());
    }
    report_pixels(state, target_side);
}
BENCHMARK(BM_ResizeMemcpyBaseline)->ArgName("side")->Arg(2 * side)->Arg(side / 2)->Unit(benchmark::kMillisecond);

// Arguments: interpolation mode, source width and height; twice the size.
static void BM_Resize2x(benchmark::State& state) {
    const uint32_t width = uint32_t(state.range(1)), height = uint32_t(state.range(2));
    Tavik<unsigned char> source(width, height, 1, 3);
    for (uint32_t i = 0; i < source.size(); ++i) source.data[i] = static_cast<unsigned char>(i * 7 + (i >> 11));
    const uint32_t mode = uint32_t(state.range(0));
    for (auto _ : state) {
        Tavik<unsigned char> resized = source.get_resize(int(2 * width), int(2 * height), 1, 3, mode, -1);
        benchmark::DoNotOptimize(resized.data);
    }
}
BENCHMARK(BM_Resize2x)
    ->ArgNames({"mode", "width", "height"})
    ->Args({0, 256, 360})
    ->Args({1, 256, 360})
    ->Args({2, 256, 360})
    ->Args({3, 256, 360})
    ->Args({4, 256, 360})
    ->Args({5, 256, 360})
    ->Args({0, 2048, 2048})
    ->Args({1, 2048, 2048})
    ->Args({2, 2048, 2048})
    ->Args({3, 2048, 2048})
    ->Args({4, 2048, 2048})
    ->Args({5, 2048, 2048})
    ->Unit(benchmark::kMillisecond);

// Baseline: a memcpy of the doubled image's bytes into a buffer that exists.
static void BM_Resize2xMemcpyBaseline(benchmark::State& state) {
    const size_t bytes = size_t(state.range(0)) * size_t(state.range(1)) * 3 * 4;
    std::vector<unsigned char> source(bytes, 7), target(bytes, 1);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), bytes);
        benchmark::DoNotOptimize(target.data());
    }
}
BENCHMARK(BM_Resize2xMemcpyBaseline)
    ->ArgNames({"width", "height"})
    ->Args({256, 360})
    ->Args({2048, 2048})
    ->Unit(benchmark::kMillisecond);
