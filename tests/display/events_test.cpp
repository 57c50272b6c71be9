// What the window thread records, level by level, on the headless screen.
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <string>

#include "headless_fixture.h"
#include "support/eventually.h"

namespace tavik_test {
namespace {

using Events = HeadlessDisplay;

// The display fields the table test compares, as plain values. Both recorded() and the table's
// `none` fill it by position, so a field added or moved here must be added or moved in both.
struct Recorded {
    bool has_event;
    uint32_t key;
    uint32_t button;
    int32_t mouse_x;
    int32_t wheel;
    bool closed;
    bool resized;
    bool moved;
};

// Copies the fields in the order Recorded declares them. It doesn't wait or poll, so the caller
// must have let the window thread handle the input first.
Recorded recorded(const TavikDisplay& d) {
    return {d.has_event, d.key, d.button, d.mouse_x, d.wheel_notches, d.is_closed, d.is_resized, d.is_moved};
}

// Each row: what the user does to a fresh 20 x 10 display, and what it records
// at events 1, 2 and 3. Releases come after the matching press, so the press
// shows at level 2 and its release only at level 3.
TEST_F(Events, EachLevelRecordsItsOwnMessages) {
    using Action = std::function<void(headless::HeadlessWindow&)>;
    // One user action with its expected records; `at` is indexed by level - 1, so at[0] belongs to
    // events 1.
    struct Row {
        const char* name;
        Action action;
        Recorded at[3];
    };
    // What a fresh display reports when nothing was recorded. The pointer's resting value is -1,
    // as 0 is a real position inside the buffer.
    const Recorded none{false, 0, 0, -1, 0, false, false, false};
    // Builds an expectation from `none` with has_event set, so a row names only what else differs.
    // An empty change therefore still expects an event: after a key press and release at level 3
    // the key is back to 0, but has_event is true.
    auto with = [&](auto change) {
        Recorded r = none;
        r.has_event = true;
        change(r);
        return r;
    };
    // Wheel turns are expected in whole notches of 120, cut towards zero: -240 gives -2, while
    // -119 gives 0 and still counts as an event from level 2 on. A click at level 2 leaves its
    // button set, because the release isn't recorded there.
    const Row rows[] = {
        {"move", [](auto& w) { w.move(300, 200); },
         {with([](Recorded& r) { r.moved = true; }), with([](Recorded& r) { r.moved = true; }),
          with([](Recorded& r) { r.moved = true; })}},
        {"size", [](auto& w) { w.resize(30, 40); },
         {with([](Recorded& r) { r.resized = true; }), with([](Recorded& r) { r.resized = true; }),
          with([](Recorded& r) { r.resized = true; })}},
        {"close", [](auto& w) { w.close(); },
         {with([](Recorded& r) { r.closed = true; }), with([](Recorded& r) { r.closed = true; }),
          with([](Recorded& r) { r.closed = true; })}},
        {"key press", [](auto& w) { w.press_key(81); },
         {none, with([](Recorded& r) { r.key = 81; }), with([](Recorded& r) { r.key = 81; })}},
        {"key press and release", [](auto& w) { w.press_key(81); w.release_key(81); },
         {none, with([](Recorded& r) { r.key = 81; }), with([](Recorded&) {})}},
        {"pointer", [](auto& w) { w.move_pointer(7, 3); },
         {none, with([](Recorded& r) { r.mouse_x = 7; }), with([](Recorded& r) { r.mouse_x = 7; })}},
        {"left click", [](auto& w) { w.click(headless::left); },
         {none, with([](Recorded& r) { r.button = 1; }), with([](Recorded&) {})}},
        {"right press", [](auto& w) { w.press_button(headless::right); },
         {none, with([](Recorded& r) { r.button = 2; }), with([](Recorded& r) { r.button = 2; })}},
        {"middle click", [](auto& w) { w.click(headless::middle); },
         {none, with([](Recorded& r) { r.button = 4; }), with([](Recorded&) {})}},
        {"wheel away", [](auto& w) { w.turn_wheel(120); },
         {none, with([](Recorded& r) { r.wheel = 1; }), with([](Recorded& r) { r.wheel = 1; })}},
        {"wheel towards", [](auto& w) { w.turn_wheel(-240); },
         {none, with([](Recorded& r) { r.wheel = -2; }), with([](Recorded& r) { r.wheel = -2; })}},
        {"wheel part notch", [](auto& w) { w.turn_wheel(-119); },
         {none, with([](Recorded&) {}), with([](Recorded&) {})}},
    };
    for (const Row& row : rows) {
        // Each pair of row and level gets a display of its own, so no flag or held key carries
        // over from the pair before.
        for (uint32_t level = 1; level <= 3; ++level) {
            SCOPED_TRACE(std::string(row.name) + " at events " + std::to_string(level));
            TavikDisplay display;
            display.assign(20, 10, "t", 0, level);
            row.action(window(display));
            const Recorded got = recorded(display), want = row.at[level - 1];
            EXPECT_EQ(got.has_event, want.has_event);
            EXPECT_EQ(got.key, want.key);
            EXPECT_EQ(got.button, want.button);
            EXPECT_EQ(got.mouse_x, want.mouse_x);
            EXPECT_EQ(got.wheel, want.wheel);
            EXPECT_EQ(got.closed, want.closed);
            EXPECT_EQ(got.resized, want.resized);
            EXPECT_EQ(got.moved, want.moved);
        }
    }
}

// Entry 0 is the current state and each change pushes the older ones back by one. Button entries
// are masks of everything held, not single buttons.
TEST_F(Events, ButtonAndKeyHistoriesShiftNewestFirst) {
    TavikDisplay display;
    display.assign(20, 10, "t", 0, 3);
    headless::HeadlessWindow& w = window(display);
    w.click(headless::left);
    // The press stored 1 and the release then stored 0 in front of it; the last 0 is the state
    // before the click.
    EXPECT_EQ(history(display.button_history, 3), (std::vector<uint32_t>{0, 1, 0}));
    w.press_button(headless::left);
    w.press_button(headless::right);
    w.release_button(headless::left);
    // Left gives 1, left with right gives 3, and letting go of left leaves 2. The oldest entry
    // here is the 0 left by the click above.
    EXPECT_EQ(history(display.button_history, 4), (std::vector<uint32_t>{2, 3, 1, 0}));

    w.press_key(27);
    w.release_key(27);
    EXPECT_EQ(display.key, 0u);
    EXPECT_EQ(display.key_history[1], 27u);
    // More presses than the 256 entries checked, with no releases between them. Entry 0 must be
    // 300 and entry 255 must be 45, so codes 1 to 44 have been pushed out of that range. Codes
    // above 255 must also be kept whole.
    for (uint32_t code = 1; code <= 300; ++code) w.press_key(code);
    for (uint32_t i = 0; i < 256; ++i) ASSERT_EQ(display.key_history[i], 300 - i) << "entry " << i;
}

TEST_F(Events, BurstsAreRecordedOnceWithTheirNewestValues) {
    TavikDisplay display;
    display.assign(20, 10, "t", 0, 3);
    headless::HeadlessWindow& w = window(display);
    {
        // The inner block ends the burst before the checks below read the display.
        headless::Burst burst(w);
        w.move_pointer(1, 2);
        w.move_pointer(3, 4);
        w.press_key(65);
        w.press_key(66);
        w.press_key(67);
        w.resize(40, 30);
        w.resize(50, 60);
        w.click(headless::left);  // buttons are never merged
        w.click(headless::left);
    }
    EXPECT_EQ(display.mouse_x, -1);  // the size came after the pointer
    EXPECT_EQ(display.key, 67u);
    // The three presses count as one record, so 65 and 66 leave no trace and entry 1 is still the
    // initial 0.
    EXPECT_EQ(display.key_history[1], 0u);
    EXPECT_EQ(display.window_width, 50u);
    EXPECT_EQ(display.window_height, 60u);
    // Two clicks give four separate records, 1, 0, 1, 0, in front of the initial 0.
    EXPECT_EQ(history(display.button_history, 5), (std::vector<uint32_t>{0, 1, 0, 1, 0}));
    {
        // No resize follows the motions this time, so the newest position stays on record.
        headless::Burst burst(w);
        w.move_pointer(5, 6);
        w.move_pointer(7, 8);
    }
    EXPECT_EQ(display.mouse_x, 7);
    EXPECT_EQ(display.mouse_y, 8);
}

TEST_F(Events, PointerOutsideTheBufferIsMinusOne) {
    TavikDisplay display;
    display.assign(20, 10, "t", 0, 3);
    headless::HeadlessWindow& w = window(display);
    w.resize(40, 40);  // the client area now reaches past the buffer
    struct Case {
        int32_t x, y, want_x, want_y;
    };
    // The last buffer pixel is (19, 9). One coordinate past the edge is enough to turn both into
    // -1, as (20, 5) and (5, 10) show, and (0, 0) checks that the position comes back after the
    // pointer was outside.
    for (const Case& c : {Case{19, 9, 19, 9}, Case{20, 5, -1, -1}, Case{5, 10, -1, -1}, Case{0, 0, 0, 0},
                          Case{39, 39, -1, -1}}) {
        w.move_pointer(c.x, c.y);
        EXPECT_EQ(display.mouse_x, c.want_x) << c.x << "," << c.y;
        EXPECT_EQ(display.mouse_y, c.want_y) << c.x << "," << c.y;
    }
}

TEST_F(Events, UserResizeIsRecordedAgainstTheBufferSize) {
    Tavik<unsigned char> image(256, 360, 1, 3, 0);
    TavikDisplay display(image, "t");
    headless::HeadlessWindow& w = window(display);
    // Puts the pointer inside first, so that the -1 checked below can only come from the resize.
    w.move_pointer(10, 10);
    w.resize(300, 200);
    EXPECT_EQ(display.window_width, 300u);
    EXPECT_EQ(display.window_height, 200u);
    EXPECT_TRUE(display.is_resized);
    EXPECT_EQ(display.mouse_x, -1);
    EXPECT_EQ(display.mouse_y, -1);
    // width and height describe the buffer, which a user's resize leaves alone; only the window's
    // size changes.
    EXPECT_EQ(display.width, 256u);
    EXPECT_EQ(display.height, 360u);

    // Back to the buffer's size, or minimised: nothing recorded.
    display.has_event = false;
    // The flags stay set until someone clears them, so they are cleared by hand to make a new
    // record visible.
    display.is_resized = false;
    w.resize(256, 360);
    w.resize(0, 0);
    EXPECT_FALSE(display.has_event);
    EXPECT_FALSE(display.is_resized);
    // Still the size from the earlier resize, since neither of the last two calls was recorded.
    EXPECT_EQ(display.window_width, 300u);
}

TEST_F(Events, UserMoveRecordsTheNewPositionOnce) {
    TavikDisplay display;
    display.assign(20, 10, "t", 0, 3);
    headless::HeadlessWindow& w = window(display);
    // A negative x is an ordinary position, left of the screen's origin, and must be kept with its
    // sign.
    w.move(-5, 70);
    EXPECT_EQ(display.window_x, -5);
    EXPECT_EQ(display.window_y, 70);
    EXPECT_TRUE(display.is_moved);
    display.has_event = false;
    w.move(-5, 70);
    EXPECT_FALSE(display.has_event);
}

TEST_F(Events, CloseHidesRecordsReleasedStateAndWakesAWaiter) {
    TavikDisplay display;
    display.assign(20, 10, "t", 0, 3);
    headless::HeadlessWindow& w = window(display);
    // Button, key and pointer are all left active, so the close has something to release. This
    // input also sets has_event, which the loop below waits to see cleared.
    w.press_button(headless::left);
    w.press_key(27);
    w.move_pointer(3, 3);
    auto waiter = std::async(std::launch::async, [&] { display.wait(); });
    // The waiter may not have started waiting yet: wait() clears has_event
    // first, so the close must come after that to be what wakes it.
    while (display.has_event) std::this_thread::yield();
    w.close();
    ASSERT_EQ(waiter.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(display.is_closed);
    EXPECT_FALSE(w.visible());
    EXPECT_EQ(display.button, 0u);
    // The release is recorded as a new state, so the held button moves to entry 1 instead of being
    // wiped; the key does the same.
    EXPECT_EQ(display.button_history[1], 1u);
    EXPECT_EQ(display.key, 0u);
    EXPECT_EQ(display.key_history[1], 27u);
    EXPECT_EQ(display.mouse_x, -1);
    EXPECT_EQ(display.window_x, 0);
    EXPECT_EQ(display.window_y, 0);
}

TEST_F(Events, ExposePaintsTheBuffer) {
    TavikDisplay display;
    display.assign(2, 2, "t", 0, 1);
    headless::HeadlessWindow& w = window(display);
    // Lets earlier work finish before the count is taken, so that the one extra present can only
    // come from expose().
    w.settle();
    {
        // The buffer is shared with the window thread, so it is written under the display's mutex.
        // The block gives the lock back before expose() needs the buffer painted.
        std::lock_guard<std::mutex> lock(display.mutex);
        // Writes four different pixels straight into the buffer without painting them, so finding
        // them on the window proves that the expose did the copying.
        for (uint32_t i = 0; i < 4; ++i) display.buffer[i] = 0x102030u + i;
    }
    const uint32_t presents = w.present_count();
    w.expose();
    EXPECT_EQ(w.present_count(), presents + 1);
    EXPECT_EQ(w.pixels(), (std::vector<uint32_t>{0x102030u, 0x102031u, 0x102032u, 0x102033u}));
    EXPECT_FALSE(display.has_event);
}

// A motion posted while the program's thread presents a frame is recorded
// with no further input to push it through.
TEST_F(Events, MotionDuringAPresentIsNotHeldBack) {
    TavikDisplay display(ramp(512, 384, 1, 1), "held back");
    headless::HeadlessWindow& w = window(display);
    for (int trial = 0; trial < 200; ++trial) {
        // Over the 200 trials x runs from 1 to 200 and y alternates between 1 and 2, so no trial
        // can pass on the position left by the one before. Every target lies inside the 512 x 384
        // buffer.
        const int32_t x = 1 + trial % 500;
        const int32_t y = 1 + trial % 2;
        auto program = std::async(std::launch::async, [&] { display.paint(); });
        // Posted without waiting, as the screen's own pointer would.
        w.warp_pointer(w.client_x() + x, w.client_y() + y);
        // Once the paint is done nothing else is posted, so the motion has to be recorded by
        // itself while the check below polls for it.
        program.wait();
        ASSERT_TRUE(eventually([&] { return display.mouse_x == x && display.mouse_y == y; }))
            << "trial " << trial << ": the motion to (" << x << ", " << y << ") was held back";
    }
}

}  // namespace
}  // namespace tavik_test
