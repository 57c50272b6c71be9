// Pacing a loop at a fixed period.
//
// tavik::wait(period, timer) sleeps until `period` milliseconds after the end
// of the previous period recorded in `timer` (0: not started, the first call
// sleeps one whole period) and returns the milliseconds slept. A loop that
// falls behind restarts its schedule from now instead of catching up with a
// burst of short periods. The time base is a monotonic millisecond clock, so
// a wait never sleeps longer than its period. The sleep runs to the
// deadline's instant on that clock (an absolute sleep, finer than a
// millisecond), so a steady loop keeps its period without rounding error.
#pragma once

#include <cstdint>

namespace tavik_library::tavik {

uint32_t wait(uint32_t milliseconds, uint32_t& timer);

// The time base: milliseconds of a monotonic clock, never 0.
uint32_t milliseconds_now();

}  // namespace tavik_library::tavik
