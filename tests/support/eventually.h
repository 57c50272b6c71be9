// Waiting in tests for what another thread or process brings about.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace tavik_test {

// Checks `condition` until it holds or `bound` has passed; true when it came.
// The bound is generous, enough for another program to start on a loaded
// machine: a test that waits for it has failed anyway.
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds bound = std::chrono::seconds(30)) {
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::yield();
    }
    return true;
}

}  // namespace tavik_test
