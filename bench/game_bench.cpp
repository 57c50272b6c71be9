// The game's costs: generating its pictures at start-up, one playing frame
// (copy of the playfield, two sprites, rendering into a headless window),
// and laying a new game; beside a copy of the frame's bytes. And the time
// from the program's start to its first frame, in two parts: the steps of
// run_game up to the first present on the headless screen, and starting the
// program's process up to main (measured by a run that prints its usage and
// ends).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "tavik/display/display.h"
#include "tavik/display/headless_display.h"
#include "tavik/display/platform/headless/headless.h"
#include "game/frame_loop.h"
#include "game/window_scale.h"

#ifdef TAVIK_KOLVEX_PROGRAM
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;
#endif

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

// What run_game does before its first frame reaches the screen: the
// pictures, the window at the scale that suits the screen, centred, and the
// pause screen that the loop's first pass shows. Closing the window is left
// out of the time.
static void BM_GameStartToFirstFrame(benchmark::State& state) {
    tavik_library::platform::headless::select();
    for (auto _ : state) {
        GameState game = GameState::generate();
        Tavik<unsigned char> frame = game.board_image;
        const uint32_t scale =
            fitting_scale(TavikDisplay::screen_height(), frame.height, TavikDisplay::suggested_scale());
        std::unique_ptr<TavikDisplay> display = open_game_window(frame, scale);
        draw_pause_frame(game, frame);
        display->display(frame);
        if (tavik_library::platform::headless::window_of(*display)->present_count() == 0) {
            state.SkipWithError("the first frame was not presented");
            break;
        }
        state.PauseTiming();
        display.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GameStartToFirstFrame)->Unit(benchmark::kMillisecond);

#ifdef TAVIK_KOLVEX_PROGRAM
// The program started, its libraries loaded and its usage printed (to
// /dev/null), until it has ended: what a start costs before run_game. In
// real time: the work is the child's.
static void BM_GameProcessStartToExit(benchmark::State& state) {
    char program[] = TAVIK_KOLVEX_PROGRAM;
    char help[] = "--help";
    char* const arguments[] = {program, help, nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        pid_t child = 0;
        int status = 0;
        if (posix_spawn(&child, program, &actions, nullptr, arguments, environ) != 0 ||
            waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the program did not start and end");
            break;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
}
BENCHMARK(BM_GameProcessStartToExit)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif
