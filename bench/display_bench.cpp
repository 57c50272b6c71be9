// Rendering a game frame (256 x 360 x 1 x 3) into a display's buffer, beside
// a memcpy of the buffer's 368,640 bytes; scaling the buffer up and down,
// beside a memcpy of the target's bytes; and the processor time of showing
// frames in an X11 window and on a Wayland compositor. The display runs on the headless
// backend with its window thread, so rendering takes the display mutex as it
// does in the game.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tavik/display/display.h"
#include "tavik/display/platform/headless/headless.h"
#include "tavik/display/timing.h"

using namespace tavik_library;

namespace {
constexpr uint32_t frame_width = 256, frame_height = 360;

Tavik<unsigned char> frame() {
    Tavik<unsigned char> image(frame_width, frame_height, 1, 3);
    for (uint32_t i = 0; i < image.size(); ++i) image.data[i] = static_cast<unsigned char>(i * 7 + (i >> 9));
    return image;
}
}  // namespace

// Blocks of this size come 16 bytes apart within their pages, and a copy to
// just above its source (modulo a page) runs ten times slower on some
// processors; the source is shifted to half a page from the target, so the
// baseline is the fast copy.
static void BM_MemcpyFrameBuffer(benchmark::State& state) {
    const size_t count = frame_width * frame_height;
    std::vector<uint32_t> source(count + 1024, 0x123456), target(count);
    const uintptr_t apart = reinterpret_cast<uintptr_t>(target.data()) - reinterpret_cast<uintptr_t>(source.data());
    const uint32_t* from = source.data() + ((apart - 2048) & 4095) / sizeof(uint32_t);
    for (auto _ : state) {
        std::memcpy(target.data(), from, count * sizeof(uint32_t));
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyFrameBuffer);

// Presenting the rendered buffer to a headless window: one copy of the
// frame buffer, to be read beside BM_MemcpyFrameBuffer.
static void BM_HeadlessPresentFrame(benchmark::State& state) {
    platform::headless::select();
    const Tavik<unsigned char> image = frame();
    TavikDisplay display(image, "bench", 0, 3, false, false);
    for (auto _ : state) {
        display.paint();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_HeadlessPresentFrame);

// Argument: normalisation mode.
static void BM_RenderFrame(benchmark::State& state) {
    platform::headless::select();
    const Tavik<unsigned char> image = frame();
    TavikDisplay display(image, "bench", static_cast<uint32_t>(state.range(0)), 3, false, true);
    for (auto _ : state) {
        display._render_image(image);
        benchmark::DoNotOptimize(display.buffer);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RenderFrame)->ArgName("normalization")->Arg(0)->Arg(1);

// Arguments: target width and height; the baseline copies as many bytes.
static void BM_RescaleBuffer(benchmark::State& state) {
    const uint32_t tw = static_cast<uint32_t>(state.range(0)), th = static_cast<uint32_t>(state.range(1));
    std::vector<uint32_t> source(frame_width * frame_height), target(size_t{tw} * th);
    for (uint32_t i = 0; i < source.size(); ++i) source[i] = i * 2654435761u;
    for (auto _ : state) {
        TavikDisplay::rescale_buffer(source.data(), frame_width, frame_height, target.data(), tw, th);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RescaleBuffer)->ArgNames({"width", "height"})->Args({512, 720})->Args({128, 180})->Args({300, 400});

static void BM_MemcpyRescaleTarget(benchmark::State& state) {
    const size_t count = static_cast<size_t>(state.range(0)) * static_cast<size_t>(state.range(1));
    std::vector<uint32_t> source(count, 0x654321), target(count);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), count * sizeof(uint32_t));
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyRescaleTarget)->ArgNames({"width", "height"})->Args({512, 720})->Args({128, 180})->Args({300, 400});

// Showing 50 frames a second in a real window for 10 s: the share of one core
// the whole process uses (both its threads), from getrusage.
static void show_frames_at_50_per_second(benchmark::State& state) {
    const Tavik<unsigned char> image = frame();
    TavikDisplay display(image, "bench");
    const auto cpu_seconds = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    };
    const double cpu_before = cpu_seconds();
    const auto wall_before = std::chrono::steady_clock::now();
    for (auto _ : state) {
        display.display(image);
        tavik::wait(20, display.frame_timer);
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_before).count();
    state.counters["core_share_percent"] = 100.0 * (cpu_seconds() - cpu_before) / wall;
}

// In an X11 window. Needs an X server (DISPLAY), for instance Xvfb.
static void BM_ShowFramesAt50PerSecond(benchmark::State& state) {
    platform::select_backend(platform::Backend::x11);
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no X server: DISPLAY is not set");
        return;
    }
    show_frames_at_50_per_second(state);
}
BENCHMARK(BM_ShowFramesAt50PerSecond)->Iterations(500)->UseRealTime()->Unit(benchmark::kMillisecond);

// Presenting the rendered buffer to a Wayland window: one copy into a free
// shared-memory buffer, the commit left to the window thread; to be read
// beside BM_MemcpyFrameBuffer. Needs a compositor (WAYLAND_DISPLAY), for
// instance weston --backend=headless-backend.so.
static void BM_WaylandPresentFrame(benchmark::State& state) {
    platform::select_backend(platform::Backend::wayland);
    if (!std::getenv("WAYLAND_DISPLAY")) {
        state.SkipWithError("no compositor: WAYLAND_DISPLAY is not set");
        return;
    }
    const Tavik<unsigned char> image = frame();
    TavikDisplay display(image, "bench");
    for (auto _ : state) {
        display.paint();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_WaylandPresentFrame);

// On a Wayland compositor (WAYLAND_DISPLAY).
static void BM_ShowFramesAt50PerSecondOnWayland(benchmark::State& state) {
    platform::select_backend(platform::Backend::wayland);
    if (!std::getenv("WAYLAND_DISPLAY")) {
        state.SkipWithError("no compositor: WAYLAND_DISPLAY is not set");
        return;
    }
    show_frames_at_50_per_second(state);
}
BENCHMARK(BM_ShowFramesAt50PerSecondOnWayland)->Iterations(500)->UseRealTime()->Unit(benchmark::kMillisecond);
