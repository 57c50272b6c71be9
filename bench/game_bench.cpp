// The game's costs: generating its pictures at start-up, one playing frame
// (copy of the playfield, two sprites, rendering into a headless window),
// and laying a new game; beside a copy of the frame's bytes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "display/display.h"
#include "display/platform/headless/headless.h"
#include "game/frame_loop.h"

using namespace tavik_kolvex;

static void BM_GameGeneratePictures(benchmark::State& state) {
    for (auto _ : state) {
        GameState game = GameState::generate();
        benchmark::DoNotOptimize(game.background.data);
    }
}
BENCHMARK(BM_GameGeneratePictures)->Unit(benchmark::kMillisecond);

static void BM_GamePlayingFrame(benchmark::State& state) {
    tavik_library::platform::headless::select();
    GameState game = GameState::generate();
    game.new_game();
    Tavik<unsigned char> frame = game.board_image;
    TavikDisplay display(frame, "Tavik Kolvex", 0, 3, false, false);
    for (auto _ : state) {
        draw_playing_frame(game, frame);
        display.display(frame);
        benchmark::DoNotOptimize(frame.data);
    }
}
BENCHMARK(BM_GamePlayingFrame)->Unit(benchmark::kMicrosecond);

static void BM_GameFrameBytesMemcpyBaseline(benchmark::State& state) {
    // The bytes a playing frame copies and the pixels it renders; the pixels
    // start half a page from their copy, as the headless window places it.
    const size_t bytes = 256 * 360 * 3, count = 256 * 360;
    std::vector<unsigned char> source(bytes, 7), target(bytes);
    std::vector<uint32_t> pixels(count + 1024, 1), window(count);
    const uintptr_t apart = reinterpret_cast<uintptr_t>(window.data()) - reinterpret_cast<uintptr_t>(pixels.data());
    const uint32_t* from = pixels.data() + ((apart - 2048) & 4095) / sizeof(uint32_t);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), bytes);
        std::memcpy(window.data(), from, count * 4);
        benchmark::DoNotOptimize(target.data());
        benchmark::DoNotOptimize(window.data());
    }
}
BENCHMARK(BM_GameFrameBytesMemcpyBaseline)->Unit(benchmark::kMicrosecond);

static void BM_GameNewGame(benchmark::State& state) {
    GameState game = GameState::generate();
    for (auto _ : state) {
        game.new_game();
        benchmark::DoNotOptimize(game.board_image.data);
    }
}
BENCHMARK(BM_GameNewGame)->Unit(benchmark::kMicrosecond);
