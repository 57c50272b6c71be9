// The spread of a loop paced by tavik::wait: 500 periods of 20 ms with a
// little work in each, timed on the monotonic clock. The counters give the
// shortest and longest interval, their standard deviation and the number of
// intervals outside 20 +- 2 ms and outside 20 +- 0.5 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "tavik/display/timing.h"

using namespace tavik_library;

static void BM_PacedIntervals(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    constexpr int intervals = 500;
    constexpr double period_ms = 20.0;
    std::vector<double> lengths;
    for (auto _ : state) {
        lengths.clear();
        uint32_t timer = 0;
        tavik::wait(20, timer);
        Clock::time_point previous = Clock::now();
        for (int i = 0; i < intervals; ++i) {
            // About a millisecond of work, as a light frame takes.
            const Clock::time_point busy_until = Clock::now() + std::chrono::milliseconds(1);
            while (Clock::now() < busy_until) {
            }
            tavik::wait(20, timer);
            const Clock::time_point now = Clock::now();
            lengths.push_back(std::chrono::duration<double, std::milli>(now - previous).count());
            previous = now;
        }
    }
    double sum = 0, squares = 0;
    int beyond_2ms = 0, beyond_half_ms = 0;
    for (double length : lengths) {
        sum += length;
        squares += length * length;
        beyond_2ms += std::fabs(length - period_ms) > 2.0;
        beyond_half_ms += std::fabs(length - period_ms) > 0.5;
    }
    const double mean = sum / static_cast<double>(lengths.size());
    state.counters["min_ms"] = *std::min_element(lengths.begin(), lengths.end());
    state.counters["max_ms"] = *std::max_element(lengths.begin(), lengths.end());
    state.counters["stddev_ms"] = std::sqrt(std::max(0.0, squares / static_cast<double>(lengths.size()) - mean * mean));
    state.counters["beyond_2ms"] = beyond_2ms;
    state.counters["beyond_0.5ms"] = beyond_half_ms;
}
BENCHMARK(BM_PacedIntervals)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
