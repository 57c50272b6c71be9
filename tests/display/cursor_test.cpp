// The game's pointer controls on the headless screen.
#include <gtest/gtest.h>

#include "headless_fixture.h"

namespace tavik_test {
namespace {

using Cursor = HeadlessDisplay;

// Checks that pointer moves and cursor visibility asked of a display reach its headless window.
// Each test drives the display, then compares its public fields with what the headless screen and
// window report, so a field updated without the window, or the reverse, fails. Pointer positions
// on the screen are the window's place plus the given coordinates: 300 + 175 = 475 and 200 + 180 =
// 380.
TEST_F(Cursor, SetMouseWarpsFromTheWindowsCurrentPlace) {
    TavikDisplay display(ramp(256, 360, 1, 1), "t");
    headless::HeadlessWindow& w = window(display);
    w.move(300, 200);
    display.window_x = 0;  // stale: set_mouse reads the window itself
    display.window_y = 0;
    display.set_mouse(175, 180);
    EXPECT_EQ(headless::pointer_x(), 475);
    EXPECT_EQ(headless::pointer_y(), 380);
    // The stale 0 has been replaced by the place read from the window.
    EXPECT_EQ(display.window_x, 300);
    EXPECT_EQ(display.mouse_x, 175);
    EXPECT_EQ(display.mouse_y, 180);
    // Past the buffer is not checked: the pointer still goes there.
    display.set_mouse(400, 10);
    EXPECT_EQ(headless::pointer_x(), 700);
    EXPECT_EQ(display.mouse_x, 400);
}

TEST_F(Cursor, SetMouseDoesNothingWhenClosedOrNegative) {
    TavikDisplay display(ramp(64, 64, 1, 1), "t");
    headless::HeadlessWindow& w = window(display);
    display.set_mouse(10, 10);
    w.settle();
    const int32_t px = headless::pointer_x(), py = headless::pointer_y();
    struct Case {
        int x, y;
    };
    // One negative coordinate is enough to have the whole call ignored.
    for (const Case& c : {Case{-1, 5}, Case{5, -1}}) {
        display.set_mouse(c.x, c.y);
        EXPECT_EQ(headless::pointer_x(), px);
        EXPECT_EQ(display.mouse_x, 10);
    }
    w.close();
    display.set_mouse(20, 20);
    EXPECT_EQ(headless::pointer_x(), px);
    EXPECT_EQ(headless::pointer_y(), py);
    // Still -1 and not 20, so the call on the closed display stored nothing.
    EXPECT_EQ(display.mouse_x, -1);
}

TEST_F(Cursor, ShowAndHideApplyAtOnceAndOnTheWindowThread) {
    TavikDisplay display(ramp(8, 8, 1, 1), "t");
    headless::HeadlessWindow& w = window(display);
    display.hide_mouse();
    EXPECT_FALSE(display.cursor_visible);
    EXPECT_FALSE(w.cursor_visible());
    display.show_mouse();
    EXPECT_TRUE(display.cursor_visible);
    EXPECT_TRUE(w.cursor_visible());

    // The window answers the cursor query from the field, at events 3 only.
    for (uint32_t level : {2u, 3u}) {
        display.assign(8, 8, "t", 0, level);
        headless::HeadlessWindow& fresh = window(display);
        // Written directly, without hide_mouse(), so only the cursor query can carry it to the
        // window.
        display.cursor_visible = false;
        fresh.send_set_cursor();
        EXPECT_EQ(fresh.cursor_visible(), level != 3) << "events " << level;
    }
}

}  // namespace
}  // namespace tavik_test
