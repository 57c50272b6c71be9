// Pacing a loop at a fixed period.
#pragma once

/// \file
/// Pacing a loop at a fixed period: tavik::wait() and the clock.

#include <chrono>
#include <cstdint>

namespace tavik_library {

/// The timer of the std::chrono form of tavik::wait(): the instant at which
/// the current period ends, on the clock of tavik::clock_now(). As
/// constructed it is 0, not started.
struct TavikTimer {
    /// The end of the current period; 0 when not started.
    std::chrono::nanoseconds period_end{0};
};

}  // namespace tavik_library

namespace tavik_library::tavik {

/// Paces a loop at a period of `milliseconds`: sleeps until one period after
/// the end of the previous one recorded in `timer` (0: not started, the first
/// call sleeps a whole period), records the new end in `timer` and returns
/// the milliseconds slept. A loop that falls behind starts its schedule again
/// from now instead of catching up with a burst of short periods; the clock
/// is monotonic, so a wait never sleeps longer than its period. The sleep
/// runs to the deadline's instant on that clock (an absolute sleep, finer
/// than a millisecond), so a steady loop keeps its period without rounding
/// error.
uint32_t wait(uint32_t milliseconds, uint32_t& timer);

/// The time base of wait(): milliseconds of a monotonic clock, never 0.
uint32_t milliseconds_now();

/// wait() with a period given by std::chrono, to the nanosecond, for rates
/// that are no whole number of milliseconds: any duration converts, as in
/// `tavik::wait(1s / 60.0, timer)` (60 times a second on average) or
/// `tavik::wait(16667us, timer)`. The same rules as the millisecond
/// form: it sleeps to the end of the period that `timer` ends plus `period`
/// (a fresh timer sleeps a whole period), records that end in `timer` and
/// returns the time slept; a loop that falls behind, or a timer further
/// ahead than one period, restarts the schedule from now without sleeping,
/// and a period of 0 or less (or NaN) never sleeps.
std::chrono::nanoseconds wait(std::chrono::duration<double> period, TavikTimer& timer);

/// The clock of the std::chrono form of wait(): a monotonic clock, in
/// nanoseconds since an unspecified start, never 0.
std::chrono::nanoseconds clock_now();

}  // namespace tavik_library::tavik
