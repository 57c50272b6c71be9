// Pacing a loop at a fixed period.
#pragma once

/// \file
/// Pacing a loop at a fixed period: tavik::wait() and the clock.

#include <cstdint>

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

}  // namespace tavik_library::tavik
