// A program that looks at the display 50 times a second, as a game does,
// and the quick clicks and key taps that xdotool sends: each press and its
// release come between two looks, and every one of them is counted from
// the input queue.
#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "tavik/display/display.h"
#include "tavik/display/keys.h"
#include "tavik/display/native_display_p.h"
#include "tavik/display/timing.h"
#include "window_pattern.h"
#include "support/x_server.h"

namespace tavik_test {
namespace {

using namespace tavik_library;
namespace x11 = tavik_library::platform::x11;

class X11Polling : public ::testing::Test {
protected:
    void SetUp() override { platform::select_backend(platform::Backend::x11); }
};

TEST_F(X11Polling, AProgramPollingAt50HzCountsEveryQuickClickAndTap) {
    XServer server;
    Observer observer;
    TavikDisplay display(pattern(200, 100), "polling");
    const std::string id = std::to_string(x11::window_id(display));
    ASSERT_TRUE(eventually([&] { return observer.mapped(x11::window_id(display)); }));
    ASSERT_EQ(run({"xdotool", "windowfocus", "--sync", id}), 0);
    const auto [x, y] = observer.position(x11::window_id(display));
    ASSERT_EQ(run({"xdotool", "mousemove", std::to_string(x + 50), std::to_string(y + 50)}), 0);

    std::atomic<bool> stop{false};
    std::atomic<int> clicks{0}, taps{0};
    auto program = std::async(std::launch::async, [&] {
        uint32_t timer = 0;
        while (!stop) {
            tavik::wait(20, timer);
            while (std::optional<TavikInputEvent> e = display.next_input()) {
                if (e->kind == TavikInputKind::button_down && e->code == 1) ++clicks;
                if (e->kind == TavikInputKind::key_down && e->code == keys::space) ++taps;
            }
        }
    });
    ASSERT_EQ(run({"xdotool", "click", "--repeat", "5", "--delay", "30", "1"}), 0);
    ASSERT_EQ(run({"xdotool", "key", "--delay", "30", "space", "space", "space", "space", "space"}), 0);
    EXPECT_TRUE(eventually([&] { return clicks == 5 && taps == 5; })) << clicks << " clicks, " << taps << " taps";
    stop = true;
    program.wait();
    EXPECT_EQ(clicks, 5);
    EXPECT_EQ(taps, 5);
    EXPECT_EQ(display.dropped_input(), 0u);
}

}  // namespace
}  // namespace tavik_test
