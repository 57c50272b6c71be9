// The process-wide wake-up: every recorded input of any display signals it,
// and TavikDisplay::wait() blocks on it until its own display has input.
#pragma once

#include <condition_variable>
#include <mutex>

namespace tavik_library::detail {

struct WakeUp {
    std::mutex mutex;
    std::condition_variable condition;
};

// Built on first use by whichever thread needs it first.
inline WakeUp& wakeup() {
    static WakeUp instance;
    return instance;
}

// Wakes every waiter; each one checks its own display. Taking the mutex
// between the caller's flag store and the notification means a waiter is
// either still before its check, and sees the flag, or already waiting.
inline void signal_wakeup() {
    WakeUp& w = wakeup();
    { std::lock_guard<std::mutex> lock(w.mutex); }
    w.condition.notify_all();
}

}  // namespace tavik_library::detail
