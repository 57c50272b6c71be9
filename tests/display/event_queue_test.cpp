// The window's event queue on its own: what comes out of a burst, when a
// waiter returns, and a poster and a taker on two threads.
#include "tavik/display/platform/event_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <vector>

#include "support/eventually.h"

namespace tavik_test {
namespace {

using tavik_library::platform::Event;
using tavik_library::platform::EventKind;
using tavik_library::platform::EventQueue;
using std::chrono::milliseconds;

// An event of `kind` whose payload is `value` in every field.
Event event(EventKind kind, int value = 0) {
    Event e{kind};
    e.x = e.y = e.delta = value;
    e.width = e.height = e.code = static_cast<uint32_t>(value);
    return e;
}

// Kind letter and value, e.g. "m3": easy to read in a failure.
std::string text(const Event& e) {
    static const char letters[] = "vspcDUmBbwC";
    std::string out(1, letters[static_cast<int>(e.kind)]);
    out += std::to_string(e.x);
    return out;
}

std::vector<std::string> drain(EventQueue& queue) {
    std::vector<std::string> out;
    Event e;
    while (queue.take(e)) out.push_back(text(e));
    return out;
}

TEST(EventQueue, BurstsComeOutCoalescedInOrder) {
    const EventKind m = EventKind::mouse_move, D = EventKind::key_down, U = EventKind::key_up,
                    s = EventKind::size, v = EventKind::move, B = EventKind::button_down,
                    b = EventKind::button_up, p = EventKind::paint, w = EventKind::wheel;
    struct Row {
        std::vector<Event> burst;
        std::vector<std::string> out;
    };
    const Row rows[] = {
        {{event(m, 1), event(m, 2), event(m, 3)}, {"m3"}},
        {{event(m, 1), event(D, 65), event(m, 2)}, {"m1", "D65", "m2"}},
        {{event(D, 65), event(D, 66), event(U, 66), event(D, 67)}, {"D66", "U66", "D67"}},
        {{event(s, 10), event(s, 20), event(v, 1), event(v, 2)}, {"s20", "v1", "v2"}},
        // Buttons, wheel turns, paints and closes are never merged.
        {{event(B, 1), event(B, 2), event(b, 1), event(b, 2)}, {"B1", "B2", "b1", "b2"}},
        {{event(w, 120), event(w, 120), event(p), event(p)}, {"w120", "w120", "p0", "p0"}},
        {{event(m, 1), event(m, 2), event(B, 1), event(m, 3), event(m, 4)}, {"m2", "B1", "m4"}},
        {{}, {}},
    };
    for (const Row& row : rows) {
        EventQueue queue;
        queue.begin();
        for (const Event& e : row.burst) queue.push(e);
        std::vector<std::string> want = row.out;
        EXPECT_EQ(drain(queue), want);
    }
}

// The observer sees every event of the coalescing kinds, those handed out
// too, in order; it runs without the queue's lock, so it may ask the queue.
TEST(EventQueue, TheRunObserverSeesEveryEventOfACoalescedRun) {
    const EventKind m = EventKind::mouse_move, D = EventKind::key_down, B = EventKind::button_down;
    EventQueue queue;
    std::vector<std::string> observed;
    queue.observe_runs([&](const Event& e) {
        observed.push_back(text(e));
        queue.mark();
    });
    queue.begin();
    for (const Event& e : {event(m, 1), event(m, 2), event(B, 1), event(D, 65), event(D, 66), event(m, 3)})
        queue.push(e);
    EXPECT_EQ(drain(queue), (std::vector<std::string>{"m2", "B1", "D66", "m3"}));
    EXPECT_EQ(observed, (std::vector<std::string>{"m1", "m2", "D65", "D66", "m3"}));
}

TEST(EventQueue, FillContinuesARunOnlyWhileItIsAllThereIs) {
    EventQueue queue;
    queue.begin();
    queue.push(event(EventKind::mouse_move, 1));
    // The backend brings in one more motion, then a key, then nothing.
    std::vector<EventKind> asked;
    int calls = 0;
    const EventQueue::Fill fill = [&](EventKind kind) {
        asked.push_back(kind);
        ++calls;
        if (calls == 1) queue.push(event(EventKind::mouse_move, 2));
        if (calls == 2) queue.push(event(EventKind::key_down, 65));
        return calls <= 2;
    };
    Event e;
    ASSERT_TRUE(queue.take(e, fill));
    EXPECT_EQ(text(e), "m2");
    EXPECT_EQ(asked, (std::vector<EventKind>{EventKind::mouse_move, EventKind::mouse_move}));
    ASSERT_TRUE(queue.take(e, fill));
    EXPECT_EQ(text(e), "D65");
    EXPECT_EQ(calls, 3);  // the key's run was all there was: asked once more, for nothing
    EXPECT_FALSE(queue.take(e, fill));

    // A run followed by another kind needs nothing more.
    queue.push(event(EventKind::size, 1));
    queue.push(event(EventKind::paint));
    calls = 10;
    ASSERT_TRUE(queue.take(e, fill));
    EXPECT_EQ(calls, 10);
}

// The window thread takes one event, and counts it handled only once it
// comes back for the next; a waiter for it must not return before that.
TEST(EventQueue, AWaiterReturnsOnceItsEventsAreHandled) {
    struct Case {
        const char* name;
        std::vector<Event> pushed;
        size_t waited;  // the waiter waits for the events up to this one
    };
    const std::vector<Event> run = {event(EventKind::mouse_move, 1), event(EventKind::mouse_move, 2),
                                    event(EventKind::mouse_move, 3)};
    for (const Case& c : {Case{"one event", {event(EventKind::paint)}, 0}, Case{"a whole run", run, 2},
                          // Its newest values are what the window thread handles.
                          Case{"the oldest of a run", run, 0}}) {
        SCOPED_TRACE(c.name);
        EventQueue queue;
        std::atomic<bool> begun{false}, pushed{false}, handled{false}, returned{false};
        auto window = std::async(std::launch::async, [&] {
            queue.begin();
            begun = true;
            // The whole burst is there before the first take.
            EXPECT_TRUE(eventually([&] { return pushed.load(); }));
            Event e;
            if (!queue.wait_take(e)) return;
            // Handling: the waiter is still waiting throughout.
            EXPECT_FALSE(eventually([&] { return returned.load(); }, milliseconds(20)));
            handled = true;
            queue.wait_take(e);  // comes back; closed below
        });
        ASSERT_TRUE(eventually([&] { return begun.load(); }));
        uint64_t mark = 0;
        for (size_t i = 0; i < c.pushed.size(); ++i) {
            const uint64_t covered = queue.push(c.pushed[i]);
            if (i == c.waited) mark = covered;
        }
        pushed = true;
        auto waiter = std::async(std::launch::async, [&] {
            queue.wait_handled(mark);
            returned = true;
        });
        if (waiter.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
            ADD_FAILURE() << "the waiter never returned";
        EXPECT_TRUE(handled);
        queue.close();  // also frees a waiter that is stuck
        window.wait();
    }
}

TEST(EventQueue, NobodyWaitsWhenNoLoopWouldHandleTheEvents) {
    const auto returns_at_once = [](EventQueue& queue) {
        const uint64_t mark = queue.push(event(EventKind::paint));
        auto waiter = std::async(std::launch::async, [&] { queue.wait_handled(mark); });
        return waiter.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    };
    EventQueue not_begun;
    EXPECT_TRUE(returns_at_once(not_begun));

    EventQueue held;
    held.begin();
    held.hold();
    EXPECT_TRUE(returns_at_once(held));

    EventQueue closed;
    closed.begin();
    closed.close();
    EXPECT_TRUE(returns_at_once(closed));
    Event e;
    EXPECT_FALSE(closed.take(e));
    EXPECT_FALSE(closed.wait_take(e));

    EventQueue ended;
    ended.begin();
    ended.push(event(EventKind::paint));
    ended.end();
    EXPECT_TRUE(returns_at_once(ended));

    // The window thread never waits for itself.
    EventQueue own;
    own.begin();
    own.wait_handled(own.push(event(EventKind::paint)));
    EXPECT_TRUE(own.take(e));
}

TEST(EventQueue, WaitTakeWakesForAPushAReleaseAndAClose) {
    EventQueue queue;
    queue.begin();
    queue.hold();
    std::atomic<int> taken{0};
    auto window = std::async(std::launch::async, [&] {
        Event e;
        while (queue.wait_take(e)) ++taken;
    });
    queue.push(event(EventKind::paint));
    queue.push(event(EventKind::paint));
    EXPECT_FALSE(eventually([&] { return taken > 0; }, milliseconds(20)));  // held
    queue.release();
    EXPECT_TRUE(eventually([&] { return taken == 2; }));
    queue.push(event(EventKind::close));
    EXPECT_TRUE(eventually([&] { return taken == 3; }));
    queue.close();
    EXPECT_EQ(window.wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

// Run under ThreadSanitizer by the test command: a poster and a taker share
// the queue; no button is lost, the last key wins, and the waits return.
TEST(EventQueue, APosterAndATakerOnTwoThreads) {
    EventQueue queue;
    constexpr int rounds = 20000;
    std::atomic<bool> begun{false};
    int buttons = 0;
    uint32_t last_key = 0;
    auto window = std::async(std::launch::async, [&] {
        queue.begin();
        begun = true;
        Event e;
        while (queue.wait_take(e)) {
            if (e.kind == EventKind::button_down) ++buttons;
            if (e.kind == EventKind::key_down) last_key = e.code;
        }
    });
    ASSERT_TRUE(eventually([&] { return begun.load(); }));
    for (int i = 1; i <= rounds; ++i) {
        queue.push(event(EventKind::key_down, i));
        queue.push(event(EventKind::key_down, i));
        const uint64_t mark = queue.push(event(EventKind::button_down, i));
        if (i % 100 == 0) queue.wait_handled(mark);
    }
    queue.push(event(EventKind::key_down, rounds + 1));
    queue.wait_handled();
    queue.close();
    window.wait();
    EXPECT_EQ(buttons, rounds);
    EXPECT_EQ(last_key, uint32_t{rounds + 1});
}

}  // namespace
}  // namespace tavik_test
