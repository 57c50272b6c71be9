// Loop pacing on a monotonic millisecond clock, sleeping to absolute
// deadlines.
//
// A timer value names a whole millisecond of the monotonic clock, and the
// period it ends is taken to end exactly at the start of that millisecond.
// The sleep runs to that instant on the clock itself, so a steady loop
// passes every `period` milliseconds to within the system's wake-up latency,
// with nothing lost to rounding the clock or the sleep to milliseconds.
#include "tavik/display/timing.h"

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

}  // namespace tavik_library::tavik
