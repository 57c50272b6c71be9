// The built-in fonts and text: building the 16 x 32 font (what the first
// get_font(25) of a process costs), a later get_font(25) (a copy of the
// cached font), and draw_text of the pause screen's line onto a game frame.
// Baselines: copying the same glyph bytes with memcpy into buffers that
// already exist, and copying the frame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "tavik/draw/font_p.h"
#include "tavik/draw/fonts/font_tables_p.h"
#include "tavik/image/image.h"
#include "tavik/image/list.h"

using namespace tavik_library;

static void BM_FontFirstGetFont25Decode(benchmark::State& state) {
    for (auto _ : state) {
        TavikList<unsigned char> font = detail::decode_font(detail::font_16x32, 16, 32, 2);
        benchmark::DoNotOptimize(font.data);
    }
}
BENCHMARK(BM_FontFirstGetFont25Decode)->Unit(benchmark::kMicrosecond);

static void BM_FontLaterGetFont25(benchmark::State& state) {
    TavikList<unsigned char>::get_font(25);  // builds the cache
    for (auto _ : state) {
        TavikList<unsigned char> font = TavikList<unsigned char>::get_font(25);
        benchmark::DoNotOptimize(font.data);
    }
}
BENCHMARK(BM_FontLaterGetFont25)->Unit(benchmark::kMicrosecond);

// The pixels of all 512 images of the font, copied glyph by glyph.
static void BM_FontCopyMemcpyBaseline(benchmark::State& state) {
    const TavikList<unsigned char> font = TavikList<unsigned char>::get_font(25);
    std::vector<std::vector<unsigned char>> copies;
    for (uint32_t i = 0; i < font.size; ++i) copies.emplace_back(font.data[i].size());
    for (auto _ : state) {
        for (uint32_t i = 0; i < font.size; ++i) std::memcpy(copies[i].data(), font.data[i].data, copies[i].size());
        benchmark::DoNotOptimize(copies.data());
    }
}
BENCHMARK(BM_FontCopyMemcpyBaseline)->Unit(benchmark::kMicrosecond);

static void BM_DrawTextGameOver25(benchmark::State& state) {
    Tavik<unsigned char> frame(256, 360, 1, 3, 40);
    const unsigned char white[3] = {255, 255, 255};
    TavikList<unsigned char>::get_font(25);
    for (auto _ : state) {
        frame.draw_text("Game Over !", 40, 160, white, nullptr, 25u);
        benchmark::DoNotOptimize(frame.data);
    }
}
BENCHMARK(BM_DrawTextGameOver25)->Unit(benchmark::kMicrosecond);

static void BM_DrawTextFrameMemcpyBaseline(benchmark::State& state) {
    std::vector<unsigned char> source(256 * 360 * 3, 40), target(256 * 360 * 3);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), source.size());
        benchmark::DoNotOptimize(target.data());
    }
}
BENCHMARK(BM_DrawTextFrameMemcpyBaseline)->Unit(benchmark::kMicrosecond);
