// Displays opened and reset from many threads at once, beside threads that
// ask the screen size: what any backend's connects must stand.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "tavik/display/display.h"
#include "window_pattern.h"

namespace tavik_test {

// `openers` threads each open, reset and reassign a display `rounds` times,
// while `askers` threads ask the screen size four times as often. Every
// display must be a window of the backend under test (`is_window`), the size
// must always be `width` x `height`, and nothing may throw. The sanitizers
// look for races and leaks.
inline void expect_threaded_opens_hold(int openers, int askers, int rounds, uint32_t width, uint32_t height,
                                       const std::function<bool(tavik_library::TavikDisplay&)>& is_window) {
    using tavik_library::TavikDisplay;
    std::atomic<bool> go{false};
    std::atomic<int> opened{0}, wrong_sizes{0}, failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < openers; ++t) {
        threads.emplace_back([&] {
            while (!go) std::this_thread::yield();
            try {
                for (int round = 0; round < rounds; ++round) {
                    TavikDisplay display(pattern(32, 24), "many");
                    display.reset();
                    display.assign(16, 16, "again");
                    if (is_window(display)) ++opened;
                }
            } catch (const std::exception&) {
                ++failures;
            }
        });
    }
    for (int t = 0; t < askers; ++t) {
        threads.emplace_back([&] {
            while (!go) std::this_thread::yield();
            for (int round = 0; round < 4 * rounds; ++round) {
                if (TavikDisplay::screen_width() != width || TavikDisplay::screen_height() != height) ++wrong_sizes;
            }
        });
    }
    go = true;
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(opened, openers * rounds);
    EXPECT_EQ(wrong_sizes, 0);
}

}  // namespace tavik_test
