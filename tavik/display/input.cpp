// Reading a display's input queue from the program's thread.
#include <chrono>

#include "tavik/display/display.h"
#include "tavik/display/wakeup_p.h"

namespace tavik_library {

std::optional<TavikInputEvent> TavikDisplay::next_input() { return input_queue.pop(); }

std::optional<TavikInputEvent> TavikDisplay::wait_input(uint32_t milliseconds) {
    if (std::optional<TavikInputEvent> event = input_queue.pop()) return event;
    // Nothing can arrive on a display that records nothing or whose window is closed.
    if (milliseconds == 0 || events == 0 || is_closed) return std::nullopt;
    detail::WakeUp& w = detail::wakeup();
    {
        // The window thread queues before it signals, and takes this mutex to
        // signal, so an event queued after the first look still wakes the wait.
        std::unique_lock<std::mutex> lock(w.mutex);
        w.condition.wait_for(lock, std::chrono::milliseconds(milliseconds),
                             [this] { return !input_queue.empty() || is_closed; });
    }
    return input_queue.pop();
}

uint64_t TavikDisplay::dropped_input() const { return input_queue.dropped(); }

}  // namespace tavik_library
