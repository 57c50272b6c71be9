// SignalEvent: a small auto-reset event.
#pragma once

/// \file
/// SignalEvent: a small auto-reset event.

#include <condition_variable>
#include <mutex>

namespace tavik_library {

/// A small auto-reset event: set() releases one waiter, or the next one to
/// come when nobody waits; wait() blocks until then.
class SignalEvent {
public:
    /// Releases one waiter, now or when it comes.
    void set() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            signalled_ = true;
        }
        condition_.notify_one();
    }
    /// Blocks until set() was called, and consumes it.
    void wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        condition_.wait(lock, [this] { return signalled_; });
        signalled_ = false;
    }

private:
    std::mutex mutex_;
    std::condition_variable condition_;
    bool signalled_ = false;
};

}  // namespace tavik_library
