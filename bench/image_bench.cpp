// Copy assignment, uniform fill and conversion of a 2048 x 2048 x 1 x 3 image,
// each beside memcpy or memset of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "tavik/image/image.h"

using namespace tavik_library;

namespace {
constexpr uint32_t side = 2048;
// One byte for each of the three channels: 2048 * 2048 * 3 = 12,582,912. Widening `side` first
// keeps the product in size_t, so a larger side would not wrap in 32 bits.
constexpr size_t bytes = size_t{side} * side * 3;

// Must run after the timing loop, since it multiplies `bytes` by the finished iteration count to
// get throughput.
void set_bytes(benchmark::State& state) { state.SetBytesProcessed(int64_t(state.iterations()) * bytes); }
}  // namespace

static void BM_CopyAssignment(benchmark::State& state) {
    // Both images are built before the loop with equal dimensions, so no iteration has to change
    // the target's shape.
    Tavik<unsigned char> source(side, side, 1, 3, 7), target(side, side, 1, 3, 0);
    for (auto _ : state) {
        target = source;
        benchmark::DoNotOptimize(target.data);
    }
    set_bytes(state);
}
BENCHMARK(BM_CopyAssignment);

static void BM_MemcpyBaseline(benchmark::State& state) {
    // The vector constructors write every element, so the memory has been touched before timing
    // starts.
    std::vector<unsigned char> source(bytes, 7), target(bytes);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), bytes);
        benchmark::DoNotOptimize(target.data());
    }
    set_bytes(state);
}
BENCHMARK(BM_MemcpyBaseline);

static void BM_Fill(benchmark::State& state) {
    Tavik<unsigned char> image(side, side, 1, 3);
    for (auto _ : state) {
        image.fill(42);
        benchmark::DoNotOptimize(image.data);
    }
    set_bytes(state);
}
BENCHMARK(BM_Fill);

static void BM_MemsetBaseline(benchmark::State& state) {
    std::vector<unsigned char> target(bytes);
    for (auto _ : state) {
        std::memset(target.data(), 42, bytes);
        benchmark::DoNotOptimize(target.data());
    }
    set_bytes(state);
}
BENCHMARK(BM_MemsetBaseline);

static void BM_ConvertToFloat(benchmark::State& state) {
    Tavik<unsigned char> image(side, side, 1, 3, 9);
    for (auto _ : state) {
        // Constructed and destroyed in each iteration, so allocation and release are part of this
        // time. The throughput counts the source's bytes, not the larger float output.
        Tavik<float> converted(image);
        benchmark::DoNotOptimize(converted.data);
    }
    set_bytes(state);
}
BENCHMARK(BM_ConvertToFloat);
