// TavikStats and sum of 2048 x 2048 x 1 x 3, beside a plain pass that adds
// the same bytes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "tavik/image/stats.h"

using namespace tavik_library;

namespace {
constexpr uint32_t side = 2048;
// Comes to 12,582,912, the bytes per iteration that every benchmark here reports, so their
// throughput figures compare directly.
constexpr size_t bytes = size_t{side} * side * 3;

Tavik<unsigned char> patterned() {
    Tavik<unsigned char> image(side, side, 1, 3);
    // The shift keeps rows from being identical: i * 13 alone repeats every 256 elements in a
    // byte, but element 512 gives 6656 + 1, stored as 1, where element 0 stores 0.
    for (uint32_t i = 0; i < image.size(); ++i) image.data[i] = static_cast<unsigned char>(i * 13 + (i >> 9));
    return image;
}
}  // namespace

static void BM_Stats(benchmark::State& state) {
    const Tavik<unsigned char> image = patterned();
    const bool variance = state.range(0) != 0;
    for (auto _ : state) {
        // Built anew in each iteration, so the constructor is what gets timed; the argument
        // switches its variance flag.
        TavikStats stats(image, variance);
        benchmark::DoNotOptimize(stats);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}
BENCHMARK(BM_Stats)->ArgName("variance")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

static void BM_Sum(benchmark::State& state) {
    const Tavik<unsigned char> image = patterned();
    for (auto _ : state) benchmark::DoNotOptimize(image.sum());
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}
BENCHMARK(BM_Sum)->Unit(benchmark::kMillisecond);

// Baseline: one pass adding every byte into an integer.
static void BM_StatsByteSumBaseline(benchmark::State& state) {
    const std::vector<unsigned char> values(bytes, 3);
    for (auto _ : state) {
        uint64_t total = 0;
        // The 64-bit total reaches 37,748,736 here; handing it to DoNotOptimize keeps the
        // otherwise unused loop from being dropped.
        for (unsigned char v : values) total += v;
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}
BENCHMARK(BM_StatsByteSumBaseline)->Unit(benchmark::kMillisecond);
