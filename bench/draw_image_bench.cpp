// draw_image: an opaque and a 50 % blend of 2048 x 2048 x 1 x 3 beside
// memcpy of the same bytes, and the game's sprite blits onto its frame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "tavik/image/image.h"

using namespace tavik_library;

namespace {
constexpr uint32_t side = 2048;
constexpr size_t bytes = size_t{side} * side * 3;

Tavik<unsigned char> patterned(uint32_t w, uint32_t h, uint32_t d, uint32_t c, unsigned seed) {
    Tavik<unsigned char> image(w, h, d, c);
    for (uint32_t i = 0; i < image.size(); ++i) image.data[i] = static_cast<unsigned char>(i * 7 + seed);
    return image;
}
}  // namespace

static void BM_DrawImageOpaque(benchmark::State& state) {
    const Tavik<unsigned char> sprite = patterned(side, side, 1, 3, 1);
    Tavik<unsigned char> target = patterned(side, side, 1, 3, 2);
    for (auto _ : state) {
        target.draw_image(sprite, 0, 0, 0, 0, 1.0f);
        benchmark::DoNotOptimize(target.data);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}
BENCHMARK(BM_DrawImageOpaque);

static void BM_DrawImageBlendHalf(benchmark::State& state) {
    const Tavik<unsigned char> sprite = patterned(side, side, 1, 3, 1);
    Tavik<unsigned char> target = patterned(side, side, 1, 3, 2);
    for (auto _ : state) {
        target.draw_image(sprite, 0, 0, 0, 0, 0.5f);
        benchmark::DoNotOptimize(target.data);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}
BENCHMARK(BM_DrawImageBlendHalf);

// Baseline for both: memcpy of the same bytes between two buffers.
static void BM_DrawImageMemcpyBaseline(benchmark::State& state) {
    std::vector<unsigned char> source(bytes, 7), target(bytes, 1);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), bytes);
        benchmark::DoNotOptimize(target.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}
BENCHMARK(BM_DrawImageMemcpyBaseline);

// The game's blits: the 64 x 8 paddle and the 8 x 8 ball onto its
// 256 x 360 x 1 x 3 frame, opaque.
static void BM_DrawImageGameSprites(benchmark::State& state) {
    const uint32_t w = uint32_t(state.range(0)), h = uint32_t(state.range(1));
    const Tavik<unsigned char> sprite = patterned(w, h, 1, 3, 1);
    Tavik<unsigned char> frame = patterned(256, 360, 1, 3, 2);
    for (auto _ : state) {
        frame.draw_image(sprite, 96, 340, 0, 0, 1.0f);
        benchmark::DoNotOptimize(frame.data);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * w * h * 3);
}
BENCHMARK(BM_DrawImageGameSprites)->Args({64, 8})->Args({8, 8});

// Baseline for the game's blits: memcpy of the same rows.
static void BM_DrawImageGameSpritesMemcpyBaseline(benchmark::State& state) {
    const uint32_t w = uint32_t(state.range(0)), h = uint32_t(state.range(1));
    std::vector<unsigned char> sprite(size_t{w} * h * 3, 7), frame(256 * 360 * 3, 1);
    for (auto _ : state) {
        for (uint32_t row = 0; row < h * 3; ++row) {
            std::memcpy(frame.data() + (row % h + 340) * 256 + 96 + (row / h) * 256 * 360, sprite.data() + row * w, w);
        }
        benchmark::DoNotOptimize(frame.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * w * h * 3);
}
BENCHMARK(BM_DrawImageGameSpritesMemcpyBaseline)->Args({64, 8})->Args({8, 8});
