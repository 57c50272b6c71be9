// Blocking until a display records input.
#include "tavik/display/display.h"
#include "tavik/display/wakeup_p.h"

namespace tavik_library {

TavikDisplay& TavikDisplay::wait() {
    has_event = false;
    // A closed display, or one that records nothing, has nothing to wake it.
    if (events == 0 || is_closed) return *this;
    detail::WakeUp& w = detail::wakeup();
    std::unique_lock<std::mutex> lock(w.mutex);
    w.condition.wait(lock, [this] { return has_event.load(); });
    return *this;
}

}  // namespace tavik_library
