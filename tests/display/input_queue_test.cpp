// The input queue: the bounded queue itself, and what a display on the
// headless screen puts into it.
#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "tavik/display/input_queue.h"
#include "tavik/display/keys.h"
#include "headless_fixture.h"

namespace tavik_test {
namespace {

using Kind = TavikInputKind;

// Sets only the kind and the code, leaving the other fields as a new event has them. The code
// doubles as a serial number in the tests that check order and loss.
TavikInputEvent key_event(uint32_t code) {
    TavikInputEvent event;
    event.kind = Kind::key_down;
    event.code = code;
    return event;
}

// Leaves the code unset, since the queue tests tell moves apart by their coordinates alone.
TavikInputEvent pointer_event(int32_t x, int32_t y) {
    TavikInputEvent event;
    event.kind = Kind::pointer_move;
    event.x = x;
    event.y = y;
    return event;
}

// Takes events with next_input() until it returns empty, so it does not wait for more. Several
// tests also call it with the result ignored, to throw away whatever opening the window queued
// before the part they check.
std::vector<TavikInputEvent> drain(TavikDisplay& display) {
    std::vector<TavikInputEvent> events;
    while (std::optional<TavikInputEvent> event = display.next_input()) events.push_back(*event);
    return events;
}

// A compact picture of a run of events: kind names with their codes.
std::string describe(const std::vector<TavikInputEvent>& events) {
    // Indexed by the numeric value of the kind, so the order here must match the enumerators of
    // TavikInputKind. A kind added there needs its name at the same place, or describe() prints a
    // wrong name or reads past the end.
    static const char* const names[] = {"key_down", "key_up", "button_down", "button_up", "wheel",
                                        "pointer_move", "text", "resize", "move", "close"};
    std::string text;
    for (const TavikInputEvent& e : events) {
        if (!text.empty()) text += ' ';
        text += names[static_cast<uint32_t>(e.kind)];
        // The code is printed in decimal, so a press of keys::a reads "key_down:65". Kinds that
        // carry no code show 0, as in "move:0"; their values have to be checked on the event
        // itself.
        text += ':' + std::to_string(e.code);
    }
    return text;
}

TEST(InputQueue, KeepsOrderDropsTheOldestWhenFullAndSaysHowMany) {
    TavikInputQueue queue;
    const uint32_t extra = 6;
    // Codes run from 0 to capacity + 5. The last six pushes each find the queue full and push out
    // the oldest entry, so codes 0 to 5 are lost and counted.
    for (uint32_t i = 0; i < TavikInputQueue::capacity + extra; ++i) queue.push(key_event(i));
    EXPECT_EQ(queue.size(), TavikInputQueue::capacity);
    EXPECT_EQ(queue.dropped(), extra);
    // The first survivor is code 6, and the rest must follow without a gap. The ASSERT inside the
    // loop stops at the first mismatch instead of reporting every later one.
    for (uint32_t i = extra; i < TavikInputQueue::capacity + extra; ++i) {
        const std::optional<TavikInputEvent> event = queue.pop();
        ASSERT_TRUE(event);
        ASSERT_EQ(event->code, i);
    }
    EXPECT_FALSE(queue.pop());
    // Popping the queue empty does not touch the dropped count; clear() is what sets it back to 0.
    queue.clear();
    EXPECT_EQ(queue.dropped(), 0u);
}

TEST(InputQueue, MergesAPointerMoveOnlyIntoAPointerMoveStillLast) {
    TavikInputQueue queue;
    // Five pushes leave three entries. (2,3) replaces (1,1), the key then ends that run, and (6,7)
    // replaces (4,5) in a new entry behind the key. Merging across the key would make the pointer
    // seem to have moved before the press.
    queue.push(pointer_event(1, 1));
    queue.push(pointer_event(2, 3));
    queue.push(key_event(keys::a));
    queue.push(pointer_event(4, 5));
    queue.push(pointer_event(6, 7));
    ASSERT_EQ(queue.size(), 3u);
    EXPECT_EQ(queue.pop()->x, 2);
    EXPECT_EQ(queue.pop()->code, keys::a);
    // Copied out of the optional, because pop() returns a temporary and both coordinates are
    // checked afterwards.
    const TavikInputEvent last = *queue.pop();
    EXPECT_EQ(last.x, 6);
    EXPECT_EQ(last.y, 7);
    // A move pushed after the last was taken starts a new entry.
    queue.push(pointer_event(8, 9));
    EXPECT_EQ(queue.pop()->x, 8);
}

// The program's thread takes events while the window thread of a display
// queues them: nothing is lost or reordered that was not counted as dropped.
TEST(InputQueue, ReaderAndWriterOnTwoThreads) {
    TavikInputQueue queue;
    constexpr uint32_t total = 20000;
    std::atomic<bool> done{false};
    auto reader = std::async(std::launch::async, [&] {
        std::vector<uint32_t> codes;
        for (;;) {
            // Read before draining, not after. If the flag is already set here, every push has
            // happened and the drain below empties the queue for good. Testing it after the drain
            // could miss events pushed between the last failed pop() and the moment the flag was
            // set.
            const bool last_round = done;
            while (std::optional<TavikInputEvent> event = queue.pop()) codes.push_back(event->code);
            if (last_round) return codes;
        }
    });
    for (uint32_t i = 0; i < total; ++i) queue.push(key_event(i));
    // Set only after the last push, which is what lets the reader treat its next full drain as the
    // final one.
    done = true;
    const std::vector<uint32_t> codes = reader.get();
    // The writer may outrun the reader and overflow the queue, so the number taken varies between
    // runs. Only the sum of taken and dropped is fixed.
    EXPECT_EQ(codes.size() + queue.dropped(), total);
    // Gaps are allowed, as dropped events leave them. Strictly rising codes still rule out both
    // reordering and an event delivered twice.
    for (size_t i = 1; i < codes.size(); ++i) ASSERT_LT(codes[i - 1], codes[i]) << i;
}

using InputEvents = HeadlessDisplay;

// The case the fields cannot show: a click and a key tap that both end
// before the program looks.
TEST_F(InputEvents, AQuickClickAndKeyTapBetweenTwoLooksAreBothThere) {
    TavikDisplay display(Tavik<unsigned char>(20, 10, 1, 3, 0), "queue");
    headless::HeadlessWindow& w = window(display);
    w.move_pointer(4, 5);
    w.click(headless::left);
    w.press_key(keys::space);
    w.release_key(keys::space);
    // Both fields are back at 0 by now, so a program that polls them would see neither the click
    // nor the tap. Only the queue still has them.
    EXPECT_EQ(display.button, 0u);
    EXPECT_EQ(display.key, 0u);
    const std::vector<TavikInputEvent> events = drain(display);
    EXPECT_EQ(describe(events), "pointer_move:0 button_down:1 button_up:1 key_down:32 key_up:32");
    // Key and button events carry the pointer position too, not just the move itself.
    for (const TavikInputEvent& e : events) {
        EXPECT_EQ(e.x, 4);
        EXPECT_EQ(e.y, 5);
    }
    // Equal times are accepted, since events this close together can fall on the same clock
    // reading.
    for (size_t i = 1; i < events.size(); ++i) EXPECT_LE(events[i - 1].time, events[i].time);
}

// A held key's repeats are key_down events flagged as repeats; its first
// press, its release and a later press are not.
TEST_F(InputEvents, RepeatsOfAHeldKeyAreFlaggedItsFirstPressIsNot) {
    TavikDisplay display(Tavik<unsigned char>(20, 10, 1, 3, 0), "repeats");
    headless::HeadlessWindow& w = window(display);
    w.press_key(keys::a);
    w.repeat_key(keys::a);
    w.repeat_key(keys::a);
    w.release_key(keys::a);
    w.press_key(keys::a);
    // Builds one word per key event, with "+repeat" attached when flagged, so a single comparison
    // checks order, kind and flag together. Each word ends in a space, hence the trailing one in
    // the expected text.
    std::string flags;
    for (const TavikInputEvent& e : drain(display)) {
        if (e.kind == TavikInputKind::key_down || e.kind == TavikInputKind::key_up) {
            flags += std::string(e.kind == TavikInputKind::key_down ? "down" : "up") + (e.repeat ? "+repeat " : " ");
        } else {
            EXPECT_FALSE(e.repeat);
        }
    }
    EXPECT_EQ(flags, "down down+repeat down+repeat up down ");
    EXPECT_EQ(display.key, keys::a);
}

// The fields record a burst of presses once; the queue keeps every key.
TEST_F(InputEvents, ABurstOfKeysIsCoalescedInTheFieldsOnly) {
    TavikDisplay display(Tavik<unsigned char>(20, 10, 1, 3, 0), "queue");
    headless::HeadlessWindow& w = window(display);
    {
        // The inner scope matters: the burst ends when this object is destroyed, and the checks
        // come after that.
        headless::Burst burst(w);
        w.press_key(keys::a);
        w.press_key(keys::b);
        w.press_key(keys::c);
        w.release_key(keys::c);
        w.move_pointer(1, 1);
        w.move_pointer(2, 2);
    }
    w.settle();
    // Entry 0 is the newest: 0 for the release of c, then c itself, then the 0 from before the
    // burst. The presses of a and b left no trace, although the queue below lists 65 and 66.
    EXPECT_EQ(history(display.key_history, 3), (std::vector<uint32_t>{0, keys::c, 0}));
    // Copied before draining, so the comparison after it can show that reading the queue changes
    // no history.
    const std::vector<uint32_t> keys_before = history(display.key_history, 256);
    const std::vector<uint32_t> buttons_before = history(display.button_history, 256);
    EXPECT_EQ(describe(drain(display)), "key_down:65 key_down:66 key_down:67 key_up:67 pointer_move:0");
    // Reading the queue leaves the fields and histories as they were.
    EXPECT_EQ(history(display.key_history, 256), keys_before);
    EXPECT_EQ(history(display.button_history, 256), buttons_before);
    EXPECT_EQ(display.mouse_x, 2);
}

// A modifier key's own press already includes its bit, and its own release no longer does. Both
// follow from taking the state after the event.
TEST_F(InputEvents, ModifiersAreThoseHeldOnceTheEventHappened) {
    TavikDisplay display(Tavik<unsigned char>(20, 10, 1, 3, 0), "queue");
    headless::HeadlessWindow& w = window(display);
    w.press_key(keys::shift);
    w.press_key(keys::control);
    w.press_key(keys::a);
    w.release_key(keys::control);
    w.click(headless::right);
    w.release_key(keys::shift);
    w.turn_wheel(120);
    const uint32_t shift = TavikInputEvent::shift, control = TavikInputEvent::control;
    // One entry per event, in order: shift down, control down, a down, control up, the right
    // button down and up, shift up, wheel. The click yields two events, so seven calls give eight
    // entries.
    const std::vector<uint32_t> expected = {shift, shift | control, shift | control, shift, shift, shift, 0, 0};
    const std::vector<TavikInputEvent> events = drain(display);
    // An ASSERT, because the loop below indexes both lists by the same position.
    ASSERT_EQ(events.size(), expected.size()) << describe(events);
    for (size_t i = 0; i < events.size(); ++i) EXPECT_EQ(events[i].modifiers, expected[i]) << i;
    EXPECT_EQ(events.back().delta, 120);
}

TEST_F(InputEvents, TextEventsCarryTheCharacterInUtf8AndNoControls) {
    TavikDisplay display(Tavik<unsigned char>(20, 10, 1, 3, 0), "queue");
    headless::HeadlessWindow& w = window(display);
    // The accepted rows cover each UTF-8 length from one to four bytes; 0xDF, for example, splits
    // into the bits 00011 and 011111 and becomes C3 9F. The null rows are control characters, a
    // lone surrogate (0xD800) and the first value past the Unicode range (0x110000).
    const struct {
        uint32_t code_point;
        const char* utf8;  // null: no text event
    } cases[] = {
        {'z', "z"},           {0xDF, "\xC3\x9F"},  // ß
        {0x20AC, "\xE2\x82\xAC"},                  // €
        {0x1F600, "\xF0\x9F\x98\x80"},             // an emoji, four bytes
        {'\r', nullptr},      {0x1B, nullptr},      {0x7F, nullptr},
        {0x85, nullptr},      {0xD800, nullptr},    {0x110000, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code_point);
        w.type(c.code_point);
        // Draining in every round keeps the cases apart, so the size checks below count only what
        // this one character caused.
        const std::vector<TavikInputEvent> events = drain(display);
        if (!c.utf8) {
            EXPECT_TRUE(events.empty()) << describe(events);
            continue;
        }
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].kind, Kind::text);
        EXPECT_EQ(events[0].code, c.code_point);
        EXPECT_STREQ(events[0].text, c.utf8);
    }
}

TEST_F(InputEvents, WindowEventsCarryTheirValuesWhenTheFieldsRecordThem) {
    TavikDisplay display(Tavik<unsigned char>(20, 10, 1, 3, 0), "queue");
    headless::HeadlessWindow& w = window(display);
    // Clears out anything queued by opening the window, so that the list below starts with the
    // first move.
    drain(display);
    w.move(300, 200);
    w.move(300, 200);   // no change: nothing recorded
    w.resize(20, 10);   // the buffer's own size: nothing recorded
    w.resize(30, 40);
    w.close();
    const std::vector<TavikInputEvent> events = drain(display);
    ASSERT_EQ(describe(events), "move:0 resize:0 close:0");
    EXPECT_EQ(events[0].window_x, 300);
    EXPECT_EQ(events[0].window_y, 200);
    EXPECT_EQ(events[1].width, 30u);
    EXPECT_EQ(events[1].height, 40u);
    // The pointer never entered this window, so the close event carries the -1 that a new display
    // starts with.
    EXPECT_EQ(events[2].x, -1);
}

// The queue holds what the display's `events` level records.
TEST_F(InputEvents, EachLevelQueuesWhatItRecords) {
    // Level 1 keeps only window events, level 2 adds presses, text and the wheel, and level 3 adds
    // releases. The q key shows up twice, as key code 81 and as the character 113.
    const struct {
        uint32_t level;
        const char* queued;
    } cases[] = {
        {1, "move:0"},
        {2, "move:0 key_down:81 text:113 button_down:1 wheel:0"},
        {3, "move:0 key_down:81 text:113 key_up:81 button_down:1 button_up:1 wheel:0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        TavikDisplay display(Tavik<unsigned char>(20, 10, 1, 3, 0), "levels", 0, c.level);
        headless::HeadlessWindow& w = window(display);
        drain(display);
        w.move(50, 60);
        w.press_key(keys::q);
        w.type('q');
        w.release_key(keys::q);
        w.click(headless::left);
        w.turn_wheel(-120);
        EXPECT_EQ(describe(drain(display)), c.queued);
    }
}

TEST_F(InputEvents, NoneFromADisplayNeverOpenedResetOrWithoutEvents) {
    TavikDisplay never;
    EXPECT_FALSE(never.next_input());
    EXPECT_FALSE(never.wait_input(10000));  // returns at once: nothing can come
    EXPECT_EQ(never.dropped_input(), 0u);

    TavikDisplay display(Tavik<unsigned char>(20, 10, 1, 3, 0), "reset");
    // Leaves an unread event in the queue, so the checks after reset() show that pending input is
    // discarded as well.
    window(display).press_key(keys::a);
    display.reset();
    EXPECT_FALSE(display.next_input());
    EXPECT_FALSE(display.wait_input(10000));

    // The last argument is the events level. At 0 nothing is recorded, so a wait has nothing to
    // hope for even though the window is open.
    TavikDisplay silent(Tavik<unsigned char>(20, 10, 1, 3, 0), "silent", 0, 0);
    EXPECT_FALSE(silent.wait_input(10000));
}

TEST_F(InputEvents, WaitInputWakesOnAnEventAndEndsAtItsTimeOut) {
    TavikDisplay display(Tavik<unsigned char>(20, 10, 1, 3, 0), "wait");
    headless::HeadlessWindow& w = window(display);
    // Without this, an event left over from opening could satisfy the short wait below, which must
    // run out instead.
    drain(display);
    EXPECT_FALSE(display.wait_input(20));
    // The press may arrive before or after this thread starts to wait. Either order must give the
    // same result, since the event stays queued until it is taken.
    auto waiter = std::async(std::launch::async, [&] { return display.wait_input(60000); });
    w.press_key(keys::escape);
    // Half of the waiter's own bound, so being ready here means the key woke it and not the
    // time-out.
    ASSERT_EQ(waiter.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    const std::optional<TavikInputEvent> event = waiter.get();
    ASSERT_TRUE(event);
    EXPECT_EQ(event->code, keys::escape);
    // After the close has been read, a closed display has nothing to wait for.
    w.close();
    // The close event is still delivered although the display is closed by then; only the wait
    // after it finds nothing.
    EXPECT_EQ(display.wait_input(60000)->kind, Kind::close);
    EXPECT_FALSE(display.wait_input(60000));
}

TEST_F(InputEvents, AFloodKeepsTheNewestAndCountsTheRest) {
    TavikDisplay display(Tavik<unsigned char>(20, 10, 1, 3, 0), "flood");
    headless::HeadlessWindow& w = window(display);
    // A leftover event would be the oldest entry and be dropped first, making the count below 101.
    drain(display);
    const uint32_t presses = TavikInputQueue::capacity + 100;
    for (uint32_t i = 0; i < presses; ++i) w.press_key(keys::a + i % 26);
    EXPECT_EQ(display.dropped_input(), 100u);
    const std::vector<TavikInputEvent> events = drain(display);
    ASSERT_EQ(events.size(), TavikInputQueue::capacity);
    // Presses 0 to 99 were dropped, so the oldest one left is press 100. 100 % 26 is 22, which
    // makes its code 65 + 22 = 87.
    EXPECT_EQ(events.front().code, keys::a + 100 % 26);
    EXPECT_EQ(events.back().code, keys::a + (presses - 1) % 26);
}

}  // namespace
}  // namespace tavik_test
