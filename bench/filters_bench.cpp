// Blur, erosion, noise and plasma at the game's background size and at
// 2048 x 2048 x 1 x 3, each beside memcpy of the same bytes (noise also
// beside the bare draws it makes).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "tavik/filters/random.h"
#include "tavik/image/image.h"

using namespace tavik_library;
using Image = Tavik<unsigned char>;

namespace {

Image textured(uint32_t width, uint32_t height) {
    Image image(width, height, 1, 3);
    uint32_t state = 12345;
    for (uint32_t i = 0; i < image.size(); ++i) {
        state = state * 1103515245u + 12345u;
        image.data[i] = uint8_t(state >> 24);
    }
    return image;
}

void count_elements(benchmark::State& state, const Image& image) {
    state.SetItemsProcessed(int64_t(state.iterations()) * image.size());
    state.SetBytesProcessed(int64_t(state.iterations()) * image.size());
}

}  // namespace

// Arguments: width, height, sigma_x, sigma_y.
static void BM_Blur(benchmark::State& state) {
    Image image = textured(uint32_t(state.range(0)), uint32_t(state.range(1)));
    for (auto _ : state) {
        image.blur(float(state.range(2)), float(state.range(3)), 0.0f);
        benchmark::DoNotOptimize(image.data);
    }
    count_elements(state, image);
}
BENCHMARK(BM_Blur)->Args({256, 360, 1, 8})->Args({2048, 2048, 1, 1})->Args({2048, 2048, 8, 8})
    ->Unit(benchmark::kMillisecond);

// One pass along x or y. Arguments: width, height, sigma, axis (0 x, 1 y).
// The thin images and the 16-wide one show the cost per element of partial
// blocks, to be read beside the square's (items_per_second).
static void BM_Deriche(benchmark::State& state) {
    Image image = textured(uint32_t(state.range(0)), uint32_t(state.range(1)));
    const char axis = state.range(3) == 0 ? 'x' : 'y';
    for (auto _ : state) {
        image.deriche(float(state.range(2)), axis);
        benchmark::DoNotOptimize(image.data);
    }
    count_elements(state, image);
}
BENCHMARK(BM_Deriche)
    ->ArgNames({"width", "height", "sigma", "axis"})
    ->Args({2048, 2048, 1, 0})
    ->Args({2048, 2048, 8, 0})
    ->Args({2048, 2048, 1, 1})
    ->Args({1, 1 << 20, 1, 1})
    ->Args({1 << 20, 1, 1, 0})
    ->Args({16, 1 << 16, 1, 0})
    ->Args({16, 1 << 16, 1, 1})
    ->Unit(benchmark::kMillisecond);

static void BM_MemcpyBaseline(benchmark::State& state) {
    const size_t bytes = size_t(state.range(0)) * size_t(state.range(1)) * 3;
    std::vector<unsigned char> source(bytes, 7), target(bytes);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), bytes);
        benchmark::DoNotOptimize(target.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * bytes);
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}
BENCHMARK(BM_MemcpyBaseline)->Args({256, 360})->Args({2048, 2048})->Unit(benchmark::kMillisecond);

static void BM_Erosion3(benchmark::State& state) {
    const Image image = textured(uint32_t(state.range(0)), uint32_t(state.range(1)));
    for (auto _ : state) {
        Image eroded = image.get_erosion(3u);
        benchmark::DoNotOptimize(eroded.data);
    }
    count_elements(state, image);
}
BENCHMARK(BM_Erosion3)->Args({256, 360})->Args({2048, 2048})->Unit(benchmark::kMillisecond);

// Masks whose rows all select the same columns, through the row-minimum
// cache: a 5 x 5 square on one slice, and 3 x 3 x 3 and 1 x 1 x 3 cubes
// across slices.
static void BM_ErosionMask(benchmark::State& state) {
    const Image image = textured(512, 512).get_resize(-100, -100, 8, -100, 1);
    const Image mask(uint32_t(state.range(0)), uint32_t(state.range(1)), uint32_t(state.range(2)), 1, 1);
    for (auto _ : state) {
        Image eroded = image.get_erosion(mask);
        benchmark::DoNotOptimize(eroded.data);
    }
    count_elements(state, image);
}
BENCHMARK(BM_ErosionMask)->Args({5, 5, 1})->Args({3, 3, 3})->Args({1, 1, 3})->Unit(benchmark::kMillisecond);

// The background's noise: one draw per element.
static void BM_Noise20(benchmark::State& state) {
    Image image(256, 360, 1, 3, 0);
    for (auto _ : state) {
        image.noise(20);
        benchmark::DoNotOptimize(image.data);
    }
    count_elements(state, image);
}
BENCHMARK(BM_Noise20)->Unit(benchmark::kMicrosecond);

static void BM_NoiseDrawsBaseline(benchmark::State& state) {
    const uint32_t count = 256 * 360 * 3;
    for (auto _ : state) {
        int total = 0;
        for (uint32_t i = 0; i < count; ++i) total += tavik::rand();
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}
BENCHMARK(BM_NoiseDrawsBaseline)->Unit(benchmark::kMicrosecond);

// The background's plasma over the noise, opaque, scale 1, offset 1.
static void BM_Plasma(benchmark::State& state) {
    Image noisy(256, 360, 1, 3, 0);
    noisy.noise(20);
    tavik::srand(1);
    for (auto _ : state) {
        Image image = noisy;
        image.draw_plasma(0, 0, 255, 359, 1.0f, 1.0, 1.0);
        benchmark::DoNotOptimize(image.data);
    }
    count_elements(state, noisy);
}
BENCHMARK(BM_Plasma)->Unit(benchmark::kMillisecond);

// The plasma with a displacement far beyond the value range (scale 0, the
// offset given): centres that almost never land in 0..255. Each to be read
// beside BM_Plasma.
static void BM_PlasmaLargeOffset(benchmark::State& state) {
    Image noisy(256, 360, 1, 3, 0);
    noisy.noise(20);
    tavik::srand(1);
    for (auto _ : state) {
        Image image = noisy;
        image.draw_plasma(0, 0, 255, 359, 1.0f, 0.0, double(state.range(0)));
        benchmark::DoNotOptimize(image.data);
    }
}
BENCHMARK(BM_PlasmaLargeOffset)->ArgName("offset")->Arg(1000)->Arg(3000)->Arg(10000)->Arg(100000)->Arg(10000000)
    ->Iterations(2)->Unit(benchmark::kMillisecond);
