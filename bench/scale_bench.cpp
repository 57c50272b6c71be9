// Showing a game frame (256 x 360 x 1 x 3) at scale 2 and 3: converting it
// into the display's buffer and widening that into blocks, as paint() does
// before the backend copies the pixels out; beside a memcpy of the scaled
// buffer's bytes (4 and 9 times the frame's 368,640).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "tavik/display/display.h"
#include "tavik/display/platform/headless/headless.h"

using namespace tavik_library;

namespace {
constexpr uint32_t frame_width = 256, frame_height = 360;

Tavik<unsigned char> frame() {
    Tavik<unsigned char> image(frame_width, frame_height, 1, 3);
    for (uint32_t i = 0; i < image.size(); ++i) image.data[i] = static_cast<unsigned char>(i * 7 + (i >> 9));
    return image;
}

size_t scaled_count(uint32_t scale) { return size_t{frame_width} * scale * frame_height * scale; }
}  // namespace

// The source sits half a page from the target, as in display_bench.cpp, so
// the baseline is the fast copy.
static void BM_MemcpyScaledBuffer(benchmark::State& state) {
    const size_t count = scaled_count(static_cast<uint32_t>(state.range(0)));
    std::vector<uint32_t> source(count + 1024, 0x123456), target(count);
    const uintptr_t apart = reinterpret_cast<uintptr_t>(target.data()) - reinterpret_cast<uintptr_t>(source.data());
    const uint32_t* from = source.data() + ((apart - 2048) & 4095) / sizeof(uint32_t);
    for (auto _ : state) {
        std::memcpy(target.data(), from, count * sizeof(uint32_t));
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyScaledBuffer)->ArgName("scale")->Arg(2)->Arg(3);

static void BM_RenderScaledFrame(benchmark::State& state) {
    const uint32_t scale = static_cast<uint32_t>(state.range(0));
    platform::headless::select();
    const Tavik<unsigned char> image = frame();
    TavikDisplay display(image, "bench", 0, 3, false, true);
    std::vector<uint32_t> target(scaled_count(scale));
    for (auto _ : state) {
        display._render_image(image);
        TavikDisplay::scale_buffer(display.buffer, frame_width, frame_height, scale, target.data());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RenderScaledFrame)->ArgName("scale")->Arg(2)->Arg(3);
