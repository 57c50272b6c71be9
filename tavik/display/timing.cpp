// Loop pacing on a monotonic millisecond clock, sleeping to absolute
// deadlines.
//
// A timer value names a whole millisecond of the monotonic clock, and the
// period it ends is taken to end exactly at the start of that millisecond.
// The sleep runs to that instant on the clock itself, so a steady loop
// passes every `period` milliseconds to within the system's wake-up latency,
// with nothing lost to rounding the clock or the sleep to milliseconds.
#include "tavik/display/timing.h"

#include <algorithm>

#include "tavik/display/platform/monotonic_clock_p.h"

namespace tavik_library::tavik {

namespace {

constexpr int64_t nanoseconds_per_millisecond = 1'000'000;

int64_t milliseconds_of_clock() { return platform::monotonic_nanoseconds() / nanoseconds_per_millisecond; }

uint32_t timer_value(int64_t milliseconds) {
    const auto value = static_cast<uint32_t>(milliseconds);
    return value == 0 ? 1 : value;  // 0 marks a timer not yet started
}

}  // namespace

uint32_t milliseconds_now() { return timer_value(milliseconds_of_clock()); }

uint32_t wait(uint32_t milliseconds, uint32_t& timer) {
    if (timer == 0) timer = milliseconds_now();
    const int64_t now = milliseconds_of_clock();
    const uint32_t end = timer + milliseconds;
    const uint32_t remaining = end - timer_value(now);
    // Over (remaining 0, or wrapped past the end), or a timer further ahead
    // than one period, which no steady loop can leave: restart from now.
    if (remaining == 0 || remaining > milliseconds) {
        timer = timer_value(now);
        return 0;
    }
    timer = end;
    // The 32-bit timer wraps; the deadline is found from the full clock.
    platform::sleep_until_nanoseconds((now + remaining) * nanoseconds_per_millisecond);
    return remaining;
}

std::chrono::nanoseconds clock_now() {
    const int64_t now = platform::monotonic_nanoseconds();
    return std::chrono::nanoseconds(now == 0 ? 1 : now);  // 0 marks a timer not yet started
}

std::chrono::nanoseconds wait(std::chrono::duration<double> seconds, TavikTimer& timer) {
    // A century is as long as any period needs to be, and keeps the sums
    // below from overflowing.
    constexpr std::chrono::nanoseconds longest = std::chrono::hours(24 * 36525);
    const double asked = seconds.count() * 1e9;
    const std::chrono::nanoseconds period =
        asked > 0 ? std::min(longest, std::chrono::nanoseconds(int64_t(std::min(asked, 4e18))))
                  : std::chrono::nanoseconds(0);  // NaN too
    const std::chrono::nanoseconds now = clock_now();
    if (timer.period_end.count() == 0) timer.period_end = now;
    // A timer more than a century away from the clock, ahead or behind, is
    // as over as any other: restart from now (and keep the sums in range).
    if (timer.period_end > now + longest || timer.period_end < now - longest) {
        timer.period_end = now;
        return std::chrono::nanoseconds(0);
    }
    const std::chrono::nanoseconds end = timer.period_end + period;
    const std::chrono::nanoseconds remaining = end - now;
    // Over, or a timer further ahead than one period, which no steady loop
    // can leave: restart from now.
    if (remaining.count() <= 0 || remaining > period) {
        timer.period_end = now;
        return std::chrono::nanoseconds(0);
    }
    timer.period_end = end;
    platform::sleep_until_nanoseconds(end.count());
    return remaining;
}

}  // namespace tavik_library::tavik
