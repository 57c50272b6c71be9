// What must hold of a display once its window was lost: no member shows it
// again, and no call waits for a window thread that has ended.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "tavik/display/display.h"
#include "tavik/display/wakeup_p.h"

namespace tavik_test {

// Runs `call` on a thread of its own and fails when it has not returned
// within the bound. A wait() that blocks is then woken, so the test ends.
inline void expect_returns(tavik_library::TavikDisplay& display, const char* what, const std::function<void()>& call) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread caller([call, done] {
        call();
        *done = true;
    });
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!*done && std::chrono::steady_clock::now() < end) std::this_thread::yield();
    if (!*done) {
        ADD_FAILURE() << what << " did not return";
        display.has_event = true;
        tavik_library::detail::signal_wakeup();
    }
    caller.join();
}

inline void expect_stays_closed(tavik_library::TavikDisplay& display) {
    ASSERT_TRUE(display.is_closed);
    ASSERT_TRUE(display.is_lost);
    const tavik_library::Tavik<unsigned char> image(16, 8, 1, 3, 90);
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"move", [&] { display.move(10, 10); }},
        {"show_mouse", [&] { display.show_mouse(); }},
        {"hide_mouse", [&] { display.hide_mouse(); }},
        {"resize", [&] { display.resize(40, 30); }},
        {"set_mouse", [&] { display.set_mouse(5, 5); }},
        {"update_window_position", [&] { display.update_window_position(); }},
        {"set_title", [&] { display.set_title("gone"); }},
        {"display", [&] { display.display(image); }},
        {"wait", [&] { display.wait(); }},
        // What was queued before the loss comes out first; then nothing is waited for.
        {"wait_input", [&] { while (display.wait_input(60000)) {} }},
    };
    for (const auto& [what, call] : calls) {
        expect_returns(display, what, call);
        EXPECT_TRUE(display.is_closed) << "after " << what;
        EXPECT_TRUE(display.is_lost) << "after " << what;
    }
}

}  // namespace tavik_test
