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

#if defined(__linux__)
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <time.h>

extern char** environ;

namespace {

// Intervals between successive wake-ups farther than 2 ms from 20 ms.
int late_intervals(const std::vector<int64_t>& wakes) {
    int count = 0;
    for (size_t i = 1; i < wakes.size(); ++i) {
        const int64_t interval = wakes[i] - wakes[i - 1];
        if (interval < 18'000'000 || interval > 22'000'000) ++count;
    }
    return count;
}

int64_t now_ns() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

}  // namespace

// The game's frame loop, playing on the headless screen at scale 3 with the
// real pacer, and beside it a reference pacer (a thread sleeping to
// absolute deadlines 20 ms apart and doing nothing else) for 10 s, on the
// first `cores` processors; with `load` processes of stress-ng spinning on
// the same processors. Counters: the intervals of each beyond 20 ± 2 ms.
// Arguments: cores, load, and whether the game's loop paces with a plain
// sleep to absolute deadlines like the reference's (1) instead of
// tavik::wait (0), which tells the pacer's share of the lateness from the
// loop's.
static void BM_GamePacingBesideReference(benchmark::State& state) {
    const int cores = int(state.range(0)), load = int(state.range(1));
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int i = 0; i < cores; ++i) CPU_SET(i, &set);
    cpu_set_t before;
    sched_getaffinity(0, sizeof before, &before);
    sched_setaffinity(0, sizeof set, &set);  // the threads started from now on inherit it
    pid_t stress = -1;
    if (load > 0) {
        const std::string workers = std::to_string(load), cpus = "0-" + std::to_string(cores - 1);
        const char* argv[] = {"stress-ng", "--cpu", workers.c_str(), "--taskset", cpus.c_str(), "--quiet", nullptr};
        if (posix_spawnp(&stress, "stress-ng", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
            state.SkipWithError("stress-ng could not be started");
            sched_setaffinity(0, sizeof before, &before);
            return;
        }
        std::this_thread::sleep_for(std::chrono::seconds(1));  // let the load settle
    }
    tavik_library::platform::headless::select(1280, 1200);
    for (auto _ : state) {
        GameState game = GameState::generate();
        Tavik<unsigned char> frame = game.board_image;
        std::unique_ptr<TavikDisplay> display = open_game_window(frame, 3);
        auto* window = tavik_library::platform::headless::window_of(*display);
        window->press_button(tavik_library::platform::headless::Button::left);  // held: play, never pause
        std::vector<int64_t> game_wakes, reference_wakes;
        game_wakes.reserve(1000);
        reference_wakes.reserve(1000);
        std::atomic<bool> stop{false};
        std::thread reference([&] {
            timespec deadline{};
            clock_gettime(CLOCK_MONOTONIC, &deadline);
            while (!stop) {
                deadline.tv_nsec += 20'000'000;
                if (deadline.tv_nsec >= 1'000'000'000) {
                    deadline.tv_nsec -= 1'000'000'000;
                    ++deadline.tv_sec;
                }
                clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr);
                reference_wakes.push_back(now_ns());
            }
        });
        const FramePacer pace = real_time_pacer(*display);
        const int64_t end = now_ns() + 10'000'000'000;
        std::thread quitter([&] {
            while (now_ns() < end) std::this_thread::sleep_for(std::chrono::milliseconds(50));
            window->press_key(27);
        });
        timespec plain_deadline{};
        clock_gettime(CLOCK_MONOTONIC, &plain_deadline);
        const bool plain = state.range(2) != 0;
        run_frame_loop(*display, game, frame, [&] {
            if (plain) {
                plain_deadline.tv_nsec += 20'000'000;
                if (plain_deadline.tv_nsec >= 1'000'000'000) {
                    plain_deadline.tv_nsec -= 1'000'000'000;
                    ++plain_deadline.tv_sec;
                }
                clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &plain_deadline, nullptr);
            } else {
                pace();
            }
            game_wakes.push_back(now_ns());
        });
        stop = true;
        quitter.join();
        reference.join();
        state.counters["game_late"] = late_intervals(game_wakes);
        state.counters["reference_late"] = late_intervals(reference_wakes);
        state.counters["game_frames"] = double(game_wakes.size());
    }
    if (stress > 0) {
        kill(stress, SIGTERM);
        waitpid(stress, nullptr, 0);
    }
    sched_setaffinity(0, sizeof before, &before);
}
BENCHMARK(BM_GamePacingBesideReference)
    ->ArgNames({"cores", "load", "plain"})
    ->Args({2, 0, 0})
    ->Args({2, 4, 0})
    ->Args({2, 4, 1})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);
#endif
