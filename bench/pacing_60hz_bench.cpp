// A loop paced at 60 Hz for 600 periods (ten seconds) by the std::chrono
// form of tavik::wait, beside the same loop paced by the standard library's
// std::this_thread::sleep_until on absolute deadlines of the steady clock,
// and by the millisecond form at 16 and 17 ms (what a program could ask
// before). A little work in each period. The counters give the mean
// interval (16.667 ms is 60 Hz), the shortest and longest, and the standard
// deviation. Run it on a quiet core (taskset).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "tavik/display/timing.h"

using namespace tavik_library;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int periods = 600;

// Times `periods` passes of a loop whose pacing is `pace()`.
template <typename Pace>
void time_paced_loop(benchmark::State& state, const Pace& pace) {
    std::vector<double> lengths;
    for (auto _ : state) {
        lengths.clear();
        pace();
        Clock::time_point previous = Clock::now();
        for (int i = 0; i < periods; ++i) {
            // Half a millisecond of work.
            const Clock::time_point busy_until = Clock::now() + std::chrono::microseconds(500);
            while (Clock::now() < busy_until) {
            }
            pace();
            const Clock::time_point now = Clock::now();
            lengths.push_back(std::chrono::duration<double, std::milli>(now - previous).count());
            previous = now;
        }
    }
    double sum = 0, squares = 0;
    for (double length : lengths) {
        sum += length;
        squares += length * length;
    }
    const double mean = sum / double(lengths.size());
    state.counters["mean_ms"] = mean;
    state.counters["min_ms"] = *std::min_element(lengths.begin(), lengths.end());
    state.counters["max_ms"] = *std::max_element(lengths.begin(), lengths.end());
    state.counters["stddev_ms"] = std::sqrt(std::max(0.0, squares / double(lengths.size()) - mean * mean));
}

}  // namespace

static void BM_Pacing60HzChrono(benchmark::State& state) {
    TavikTimer timer;
    time_paced_loop(state, [&] { tavik::wait(std::chrono::seconds(1) / 60.0, timer); });
}
BENCHMARK(BM_Pacing60HzChrono)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

// The reference pacer: absolute deadlines of the steady clock, slept to by
// the standard library.
static void BM_Pacing60HzSleepUntilReference(benchmark::State& state) {
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) / 60;
    Clock::time_point deadline = Clock::now();
    time_paced_loop(state, [&] {
        deadline += period;
        const Clock::time_point now = Clock::now();
        if (deadline < now) deadline = now;  // fallen behind: restart from now, as tavik::wait does
        std::this_thread::sleep_until(deadline);
    });
}
BENCHMARK(BM_Pacing60HzSleepUntilReference)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

// The millisecond form, which can only ask for 16 or 17 ms.
static void BM_PacingMilliseconds(benchmark::State& state) {
    uint32_t timer = 0;
    const uint32_t period = uint32_t(state.range(0));
    time_paced_loop(state, [&] { tavik::wait(period, timer); });
}
BENCHMARK(BM_PacingMilliseconds)->ArgName("ms")->Arg(16)->Arg(17)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
