// What a display does the same on every screen: opened, shown, redrawn,
// resized, scaled, waited on, read for input and closed, checked on the
// in-memory screen, on a real X server and on a real Wayland compositor,
// with a seat (nested weston, played with xdotool) and without one
// (weston's headless backend).
//
// Not here, as Wayland has no way to do them (each has a test of its own
// of what the Wayland window does instead):
// - moving the pointer to a screen position: no client may; set_mouse()
//   moves the position the display reports (wayland_input_test.cpp);
// - reading a window's position back: the compositor places windows and
//   tells no client where; a window reports the position last asked for
//   (ExtremeCoordinatesAreKeptWithoutOverflow in wayland_test.cpp, and
//   MoveRecordsThePositionAskedFor below);
// - display modes: a compositor offers its current one only, and full
//   screen goes through the shell (wayland_test.cpp);
// - a user's move of the window, which no client is told of, and a hidden
//   window, which a screenshot cannot tell from one never shown.
// Not here either: a user's resize, which on weston needs a drag of the
// frame libdecor draws (headless only, in events_test.cpp).
#include <gtest/gtest.h>

#include <climits>
#include <future>
#include <string>
#include <vector>

#include "screen_under_test.h"
#include "support/expect_message.h"
#include "window_pattern.h"

namespace tavik_test {
namespace {

using namespace tavik_library;
using std::chrono::seconds;
using Button = ScreenUnderTest::Button;

class EveryScreen : public ::testing::TestWithParam<ScreenKind> {
protected:
    void SetUp() override { screen_ = std::make_unique<ScreenUnderTest>(GetParam()); }
    void TearDown() override { screen_.reset(); }

    ScreenUnderTest& screen() { return *screen_; }

private:
    std::unique_ptr<ScreenUnderTest> screen_;
};

INSTANTIATE_TEST_SUITE_P(Screens, EveryScreen,
                         testing::Values(ScreenKind::headless, ScreenKind::x11, ScreenKind::wayland_seatless,
                                         ScreenKind::wayland_nested),
                         screen_name);

// Input: the screens where a user can point, click and type.
using EveryScreenWithASeat = EveryScreen;
INSTANTIATE_TEST_SUITE_P(Screens, EveryScreenWithASeat,
                         testing::Values(ScreenKind::headless, ScreenKind::x11, ScreenKind::wayland_nested),
                         screen_name);

TEST_P(EveryScreen, OpensShowingTheImageThenAssignAndResetReplaceIt) {
    const Tavik<unsigned char> image = pattern(61, 37);
    TavikDisplay display(image, "Tavik Kolvex");
    EXPECT_EQ(display.width, 61u);
    EXPECT_EQ(display.height, 37u);
    EXPECT_EQ(display.window_width, 61u);
    EXPECT_EQ(display.window_height, 37u);
    EXPECT_FALSE(display.is_closed);
    EXPECT_TRUE(display.thread.joinable());
    EXPECT_STREQ(display.title, "Tavik Kolvex");
    EXPECT_EQ(display.mouse_x, -1);
    EXPECT_EQ(display.mouse_y, -1);
    EXPECT_TRUE(screen().shows(display, expected_pixels(image), 61, 37));

    // A new window of another size, then the image drawn into it.
    display.assign(43, 29, display.title, 0, 3);
    EXPECT_STREQ(display.title, "Tavik Kolvex");
    EXPECT_EQ(display.width, 43u);
    EXPECT_FALSE(display.is_closed);
    display.display(pattern(43, 29));
    EXPECT_TRUE(screen().shows(display, expected_pixels(pattern(43, 29)), 43, 29));

    display.reset();
    EXPECT_FALSE(display.thread.joinable());
    EXPECT_EQ(display.buffer, nullptr);
    EXPECT_EQ(display.title, nullptr);
    EXPECT_TRUE(display.is_closed);
    EXPECT_FALSE(display.wait().has_event);
}

TEST_P(EveryScreen, ImagesShownReachTheScreenConvertedAndScaled) {
    TavikDisplay display(pattern(40, 30), "render", 0, 0);
    // Grey: one channel shown in all three.
    Tavik<unsigned char> grey(40, 30, 1, 1);
    for (uint32_t i = 0; i < grey.size(); ++i) grey.data[i] = static_cast<unsigned char>(i * 13);
    display.display(grey);
    std::vector<uint32_t> want;
    for (uint32_t i = 0; i < grey.size(); ++i) want.push_back(uint32_t{grey.data[i]} * 0x010101u);
    EXPECT_EQ(pixels_of(display), want);
    EXPECT_TRUE(screen().shows(display, want, 40, 30));
    // An image of another size is scaled to the display's.
    const Tavik<unsigned char> small = pattern(20, 15);
    display.display(small);
    std::vector<uint32_t> scaled(40 * 30);
    const std::vector<uint32_t> source = expected_pixels(small);
    TavikDisplay::rescale_buffer(source.data(), 20, 15, scaled.data(), 40, 30);
    EXPECT_EQ(pixels_of(display), scaled);
    EXPECT_TRUE(screen().shows(display, scaled, 40, 30));
    // The snapshot is what the screen shows.
    const Tavik<unsigned char> snapshot = display.get_snapshot();
    ASSERT_EQ(snapshot.width, 40u);
    EXPECT_EQ(expected_pixels(snapshot), scaled);
}

// A window larger than the window system holds, per side or in pixels, is
// refused before its buffer is made, and the display stays as it was; a
// percentage far past any screen (the issue of an unbounded size) included.
TEST_P(EveryScreen, WindowsBeyondTheWindowSystemAreRefused) {
    TavikDisplay display(pattern(32, 24), "limits");
    const platform::WindowLimits limits = platform::window_limits();
    ASSERT_GE(limits.side, 32767u);
    const auto refusal = [&](const char* call, uint64_t width, uint64_t height, uint32_t scale) {
        return std::string(call) + " : Specified window size (" + std::to_string(width) + "," +
               std::to_string(height) + ") at scale " + std::to_string(scale) +
               " is larger than the window system holds (" + std::to_string(limits.side) + " pixels per side, " +
               std::to_string(limits.pixels) + " in all).";
    };
    // Just over the pixels, in a square whose sides fit where the pixels
    // are the smaller limit.
    uint64_t square = 1;
    while (square * square <= limits.pixels) square *= 2;
    while ((square - 1) * (square - 1) > limits.pixels) --square;
    struct Case {
        int w, h;
        uint64_t width, height;  // what the request gives
    };
    const Case cases[] = {
        {INT_MIN, -1, 687194767, 1},
        {int(limits.side) + 1, 1, uint64_t{limits.side} + 1, 1},
        {1, int(limits.side) + 1, 1, uint64_t{limits.side} + 1},
        {int(square), int(square), square, square},
    };
    for (const Case& c : cases) {
        EXPECT_TAVIK_THROW(display.resize(c.w, c.h), TavikArgumentException,
                           refusal("TavikDisplay::resize()", c.width, c.height, 1));
        EXPECT_EQ(display.width, 32u);
        EXPECT_EQ(display.window_width, 32u);
    }
    EXPECT_TAVIK_THROW(display.assign(limits.side + 1, 2, "too wide"), TavikArgumentException,
                       refusal("TavikDisplay::assign()", uint64_t{limits.side} + 1, 2, 1));
    EXPECT_EQ(display.width, 32u);
    EXPECT_FALSE(display.is_closed);
    ASSERT_TRUE(screen().shows_buffer(display));

    if (limits.side > 32767) return;  // the sizes below would take a gigabyte
    // The largest side itself is a window, and so is its scale up to it.
    display.resize(int(limits.side), 1);
    EXPECT_EQ(display.width, limits.side);
    display.resize(4096, 2);
    EXPECT_TAVIK_THROW(display.set_scale(8), TavikArgumentException, refusal("TavikDisplay::set_scale()", 4096, 2, 8));
    EXPECT_EQ(display.scale(), 1u);
    display.resize(4095, 2);
    display.set_scale(8);
    EXPECT_EQ(display.scale(), 8u);
}

TEST_P(EveryScreen, ResizeAndScaleShowTheNewSize) {
    const Tavik<unsigned char> image = pattern(64, 48);
    TavikDisplay display(image, "size");
    ASSERT_TRUE(screen().shows_buffer(display));
    EXPECT_TAVIK_THROW(display.resize(0, 10), TavikArgumentException,
                       "TavikDisplay::resize() : Specified window size (0,10) is not valid.");
    EXPECT_THROW(display.resize(65536, 16384), TavikArgumentException);
    EXPECT_EQ(display.width, 64u);

    display.resize(-50, -50, true);
    EXPECT_EQ(display.width, 32u);
    EXPECT_EQ(display.height, 24u);
    EXPECT_EQ(display.window_width, 32u);
    EXPECT_FALSE(display.is_resized);
    std::vector<uint32_t> half(32 * 24);
    const std::vector<uint32_t> full = expected_pixels(image);
    TavikDisplay::rescale_buffer(full.data(), 64, 48, half.data(), 32, 24);
    EXPECT_EQ(pixels_of(display), half);
    EXPECT_TRUE(screen().shows(display, half, 32, 24));

    // Each buffer pixel as a 2 x 2 block; sizes stay in buffer pixels.
    display.set_scale(2);
    EXPECT_EQ(display.width, 32u);
    EXPECT_EQ(display.window_width, 32u);
    EXPECT_TRUE(screen().shows(display, blocks(half, 32, 24, 2), 64, 48));
    display.set_scale(1);
    EXPECT_TRUE(screen().shows(display, half, 32, 24));
}

TEST_P(EveryScreen, MoveRecordsThePositionAskedForAndShowsAClosedDisplay) {
    const Tavik<unsigned char> image = pattern(50, 40);
    TavikDisplay display(image, "moved", 0, 3, false, true);
    EXPECT_TRUE(display.is_closed);
    display.is_moved = true;
    display.move(100, 50);
    EXPECT_FALSE(display.is_closed);
    EXPECT_FALSE(display.is_moved);
    EXPECT_EQ(display.window_x, 100);
    EXPECT_EQ(display.window_y, 50);
    display.window_x = display.window_y = 0;
    display.update_window_position();
    EXPECT_EQ(display.window_x, 100);
    EXPECT_EQ(display.window_y, 50);
    EXPECT_TRUE(screen().shows(display, expected_pixels(image), 50, 40));

    display.set_title("Score : %u/%u", 0u, 40u);
    EXPECT_STREQ(display.title, "Score : 0/40");
}

TEST_P(EveryScreen, WaitReturnsAtOnceWhenNothingCanWakeIt) {
    TavikDisplay closed, quiet;
    closed.assign(8, 8, "closed", 0, 3, false, true);
    quiet.assign(8, 8, "quiet", 0, 0);
    closed.has_event = true;
    auto waits = std::async(std::launch::async, [&] {
        EXPECT_FALSE(closed.wait().has_event);
        EXPECT_FALSE(quiet.wait().has_event);
        EXPECT_FALSE(TavikDisplay().wait().has_event);
        EXPECT_FALSE(quiet.wait_input(20).has_value());
    });
    EXPECT_EQ(waits.wait_for(seconds(10)), std::future_status::ready);
}

// The calls a program makes every frame return, and nothing is recorded,
// whether or not the compositor has a seat to give input from.
TEST_P(EveryScreen, AFrameLoopWithoutInputRecordsNothingAndNeverBlocks) {
    const Tavik<unsigned char> image = pattern(64, 48);
    TavikDisplay display(image, "no input");
    ASSERT_TRUE(screen().shows_buffer(display));
    auto loop = std::async(std::launch::async, [&] {
        for (int frame = 0; frame < 20; ++frame) {
            display.display(image);
            display.set_mouse(10 + frame, 12);
            if (frame % 2) {
                display.show_mouse();
            } else {
                display.hide_mouse();
            }
            display.set_title("frame %d", frame);
        }
        return display.wait_input(20);
    });
    ASSERT_EQ(loop.wait_for(seconds(20)), std::future_status::ready);
    // Moving the pointer is the program's, not input; nothing else came.
    std::optional<TavikInputEvent> input = loop.get();
    while (input && input->kind == TavikInputKind::pointer_move) input = display.next_input();
    EXPECT_FALSE(input.has_value()) << static_cast<int>(input->kind);
    EXPECT_EQ(display.key, 0u);
    EXPECT_EQ(display.button, 0u);
    EXPECT_EQ(display.wheel_notches, 0);
    EXPECT_FALSE(display.is_closed);
    EXPECT_EQ(display.mouse_x, 29);
    EXPECT_EQ(display.mouse_y, 12);
    EXPECT_TRUE(display.cursor_visible);
}

// Each events level records its own: 1 only the window's, 2 also presses
// and the pointer, 3 releases too. A later event that is recorded marks
// when the earlier ones have been handled.
TEST_P(EveryScreenWithASeat, EachEventsLevelRecordsItsOwnInput) {
    for (uint32_t level = 1; level <= 3; ++level) {
        SCOPED_TRACE("events " + std::to_string(level));
        TavikDisplay display;
        display.assign(120, 80, "levels", 0, level);
        display.display(pattern(120, 80));
        ASSERT_TRUE(screen().shows_buffer(display));
        screen().point(display, 30, 40);
        // The first click also gives the window the keyboard.
        screen().click(display, Button::left);
        screen().press_key(display, keys::q);
        screen().release_key(display, keys::q);
        screen().press_key(display, keys::escape);
        screen().turn_wheel(display);
        screen().click(display, Button::right);
        if (level >= 2) {
            // Level 2 sees no release: the left button stays held beside
            // the right, and q until Escape replaces it.
            EXPECT_TRUE(eventually([&] {
                return level == 3 ? display.button_history[1] == 2u && display.button == 0u : display.button == 3u;
            })) << display.button;
            EXPECT_EQ(display.mouse_x, 30);
            EXPECT_EQ(display.mouse_y, 40);
            EXPECT_EQ(display.wheel_notches, 1);
            EXPECT_EQ(display.key, 27u);
            EXPECT_EQ(display.key_history[1], level == 3 ? 0u : 81u);
            EXPECT_TRUE(display.has_event);
        }
        screen().release_key(display, keys::escape);
        screen().close(display);
        ASSERT_TRUE(eventually([&] { return display.is_closed.load(); }));
        if (level == 1) {
            EXPECT_EQ(display.key_history[1], 0u);
            EXPECT_EQ(display.button_history[1], 0u);
            EXPECT_EQ(display.wheel_notches, 0);
        }
        // A close releases what was held.
        EXPECT_EQ(display.key, 0u);
        EXPECT_EQ(display.button, 0u);
        EXPECT_EQ(display.mouse_x, -1);
    }
}

TEST_P(EveryScreenWithASeat, InputArrivesInTheQueueInOrderAndWakesAWaiter) {
    TavikDisplay display(pattern(120, 80), "queue");
    ASSERT_TRUE(screen().shows_buffer(display));
    screen().point(display, 20, 30);
    screen().click(display, Button::left);  // gives the window the keyboard
    ASSERT_TRUE(eventually([&] { return display.button_history[1] == 1u; }));
    while (display.next_input()) {
    }
    // A waiter is woken by a key.
    display.has_event = true;
    auto waiter = std::async(std::launch::async, [&] { display.wait(); });
    ASSERT_TRUE(eventually([&] { return !display.has_event; }));
    screen().press_key(display, keys::a);
    ASSERT_EQ(waiter.wait_for(seconds(10)), std::future_status::ready);
    screen().release_key(display, keys::a);
    screen().click(display, Button::middle);
    screen().point(display, 50, 60);

    std::string got;
    ASSERT_TRUE(eventually([&] {
        while (std::optional<TavikInputEvent> e = display.next_input()) {
            switch (e->kind) {
            case TavikInputKind::key_down: got += "down" + std::to_string(e->code) + " "; break;
            case TavikInputKind::key_up: got += "up" + std::to_string(e->code) + " "; break;
            case TavikInputKind::text: got += std::string("text:") + e->text + " "; break;
            case TavikInputKind::button_down: got += "press" + std::to_string(e->code) + " "; break;
            case TavikInputKind::button_up: got += "release" + std::to_string(e->code) + " "; break;
            case TavikInputKind::pointer_move:
                if (e->x == 50 && e->y == 60) got += "at50,60 ";
                break;
            default: break;
            }
        }
        return got.find("at50,60") != std::string::npos;
    })) << got;
    EXPECT_EQ(got, "down65 text:a up65 press4 release4 at50,60 ");
}

TEST_P(EveryScreenWithASeat, HiddenPointerIsNotDrawnOverTheWindow) {
    const Tavik<unsigned char> image = pattern(120, 80);
    TavikDisplay display(image, "cursor");
    ASSERT_TRUE(screen().shows_buffer(display));
    screen().point(display, 60, 40);
    ASSERT_TRUE(eventually([&] { return display.mouse_x == 60 && display.mouse_y == 40; }));
    display.hide_mouse();
    EXPECT_TRUE(eventually([&] { return !screen().pointer_drawn(display); }));
    display.show_mouse();
    EXPECT_TRUE(eventually([&] { return screen().pointer_drawn(display); }));
    display.hide_mouse();
    EXPECT_TRUE(eventually([&] { return !screen().pointer_drawn(display); }));
}

}  // namespace
}  // namespace tavik_test
