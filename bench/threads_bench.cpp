// The recursive Gaussian, erosion and 2x resizes of one large image on 1, 2,
// 4 and 8 threads (tavik::set_threads), wall-clock time, since the calling
// thread waits for the others; and the game's 256 x 360 x 3 background
// blurred with threads allowed, which stays on the calling thread and must
// cost what it does on one. Run pinned to as many distinct cores as threads.
#include <benchmark/benchmark.h>

#include "tavik/image/image.h"
#include "tavik/threads/threads.h"

using namespace tavik_library;

namespace {

Tavik<unsigned char> patterned(uint32_t width, uint32_t height) {
    Tavik<unsigned char> image(width, height, 1, 3);
    for (uint32_t i = 0; i < image.size(); ++i) image.data[i] = static_cast<unsigned char>(i * 7 + (i >> 11));
    return image;
}

// set_threads() for one benchmark, back to one thread after it.
class Threads {
public:
    explicit Threads(const benchmark::State& state) { tavik::set_threads(unsigned(state.range(0))); }
    ~Threads() { tavik::set_threads(1); }
};

}  // namespace

// Argument: threads. An in-place filter of 2048 x 2048 x 3.
template <typename Filter>
static void filter_in_place(benchmark::State& state, Filter filter) {
    const Threads threads(state);
    Tavik<unsigned char> image = patterned(2048, 2048);
    for (auto _ : state) {
        filter(image);
        benchmark::DoNotOptimize(image.data);
    }
}
static void BM_ThreadsBlur(benchmark::State& state) {
    filter_in_place(state, [](Tavik<unsigned char>& image) { image.blur(8, 8, 0); });
}
static void BM_ThreadsDericheX(benchmark::State& state) {
    filter_in_place(state, [](Tavik<unsigned char>& image) { image.deriche(1, 'x'); });
}
static void BM_ThreadsDericheY(benchmark::State& state) {
    filter_in_place(state, [](Tavik<unsigned char>& image) { image.deriche(1, 'y'); });
}
BENCHMARK(BM_ThreadsBlur)->ArgName("threads")->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThreadsDericheX)->ArgName("threads")->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThreadsDericheY)->ArgName("threads")->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Arguments: threads, mode (3 linear, 5 cubic). get_resize of 2048 x 2048 x 3
// to 4096 x 4096 x 3, a new result each time.
static void BM_ThreadsResize2x(benchmark::State& state) {
    const Threads threads(state);
    const Tavik<unsigned char> source = patterned(2048, 2048);
    const uint32_t mode = uint32_t(state.range(1));
    for (auto _ : state) {
        Tavik<unsigned char> resized = source.get_resize(4096, 4096, 1, 3, mode, -1);
        benchmark::DoNotOptimize(resized.data);
    }
}
BENCHMARK(BM_ThreadsResize2x)->ArgNames({"threads", "mode"})->ArgsProduct({{1, 2, 4, 8}, {3, 5}})
    ->UseRealTime()->Unit(benchmark::kMillisecond);

// Argument: threads. get_erosion(3) of 2048 x 2048 x 3, a new result each time.
static void BM_ThreadsErosion3(benchmark::State& state) {
    const Threads threads(state);
    const Tavik<unsigned char> source = patterned(2048, 2048);
    for (auto _ : state) {
        Tavik<unsigned char> eroded = source.get_erosion(3);
        benchmark::DoNotOptimize(eroded.data);
    }
}
BENCHMARK(BM_ThreadsErosion3)->ArgName("threads")->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Argument: threads. blur(1, 8, 0) of the game's 256 x 360 x 3 background.
static void BM_ThreadsBlurGamePicture(benchmark::State& state) {
    const Threads threads(state);
    Tavik<unsigned char> image = patterned(256, 360);
    for (auto _ : state) {
        image.blur(1, 8, 0);
        benchmark::DoNotOptimize(image.data);
    }
}
BENCHMARK(BM_ThreadsBlurGamePicture)->ArgName("threads")->Arg(1)->Arg(8)->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// Every threaded operation at the game's size, 2048² and 4096² (x 3
// channels) on 1, 2, 4 and 8 threads, for the rule that more threads never
// make a call slower. Arguments: operation (0 blur 8, 1-6 get_resize 2x in
// mode 0-5, 7 get_erosion 3), width, height, threads. Under a fixed load on
// the same cores, for instance
//   taskset -c 0-3 stress-ng --cpu 4 --cpu-load 50 &
//   taskset -c 0-3 build/release/bench/tavik_bench --benchmark_filter=ThreadsEvery
static void BM_ThreadsEveryOperation(benchmark::State& state) {
    tavik::set_threads(unsigned(state.range(3)));
    const int operation = int(state.range(0));
    const Tavik<unsigned char> source = patterned(uint32_t(state.range(1)), uint32_t(state.range(2)));
    Tavik<unsigned char> image = source;
    const auto run = [&] {
        if (operation == 0) {
            image.blur(8, 8, 0);
            benchmark::DoNotOptimize(image.data);
        } else if (operation <= 6) {
            Tavik<unsigned char> resized = source.get_resize(-200, -200, -100, -100, uint32_t(operation - 1), -1);
            benchmark::DoNotOptimize(resized.data);
        } else {
            Tavik<unsigned char> eroded = source.get_erosion(3);
            benchmark::DoNotOptimize(eroded.data);
        }
    };
    run();  // once first, so that no figure holds the first result's mapping
    for (auto _ : state) run();
    tavik::set_threads(1);
}
BENCHMARK(BM_ThreadsEveryOperation)
    ->ArgNames({"operation", "width", "height", "threads"})
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7}, {256}, {360}, {1, 2, 4, 8}})
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7}, {2048}, {2048}, {1, 2, 4, 8}})
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7}, {4096}, {4096}, {1, 2, 4, 8}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
