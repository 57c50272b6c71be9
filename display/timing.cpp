// Loop pacing on a monotonic millisecond clock.
#include "display/timing.h"

#include <chrono>
#include <thread>

namespace tavik_library::tavik {

uint32_t milliseconds_now() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    const auto ms = static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
    return ms == 0 ? 1 : ms;  // 0 marks a timer not yet started
}

uint32_t wait(uint32_t milliseconds, uint32_t& timer) {
    if (timer == 0) timer = milliseconds_now();
    const uint32_t now = milliseconds_now();
    const uint32_t end = timer + milliseconds;
    const uint32_t remaining = end - now;
    // Over (remaining 0, or wrapped past the end), or a timer further ahead
    // than one period, which no steady loop can leave: restart from now.
    if (remaining == 0 || remaining > milliseconds) {
        timer = now;
        return 0;
    }
    timer = end;
    std::this_thread::sleep_for(std::chrono::milliseconds(remaining));
    return remaining;
}

}  // namespace tavik_library::tavik
