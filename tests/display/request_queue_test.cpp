// The queue of calls handed to the window thread, on its own: where a call
// runs and when its caller returns, a call that throws, and callers on
// several threads while the window thread runs their work.
#include "tavik/display/platform/request_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "support/eventually.h"

namespace tavik_test {
namespace {

using tavik_library::platform::Event;
using tavik_library::platform::EventKind;
using tavik_library::platform::EventQueue;
using tavik_library::platform::RequestQueue;
using std::chrono::milliseconds;

// What the window thread's native wait would be: wake() ends one sleep.
class Waker {
public:
    void wake() {
        std::lock_guard<std::mutex> lock(mutex_);
        ++wakes_;
        changed_.notify_all();
    }
    // Sleeps until woken since the last sleep, or until `stop`.
    void sleep(const std::atomic<bool>& stop) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return wakes_ > seen_ || stop; });
        seen_ = wakes_;
    }
private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int wakes_ = 0;
    int seen_ = 0;
};

// A window with a queue of each kind. Its thread, once started, runs posted
// work and takes events, as a backend's loop does, until stopped; each event
// taken is "handled" only when `handling` lets go.
struct Window {
    Waker waker;
    EventQueue events;
    RequestQueue requests{events, [this] { waker.wake(); }};
    std::atomic<bool> stop{false};
    std::atomic<bool> begun{false};
    std::atomic<bool> hold_handling{false};
    std::atomic<int> taken{0};
    std::thread::id thread_id;
    std::future<void> thread;

    void start() {
        thread = std::async(std::launch::async, [this] {
            thread_id = std::this_thread::get_id();
            events.begin();
            requests.begin();
            begun = true;
            Event e;
            while (!stop) {
                if (events.take(e)) {
                    ++taken;
                    while (hold_handling && !stop) std::this_thread::yield();
                    continue;
                }
                if (requests.run()) continue;
                waker.sleep(stop);
            }
            requests.end();
            events.end();
        });
        EXPECT_TRUE(eventually([&] { return begun.load(); }));
    }
    void finish() {
        stop = true;
        waker.wake();
        thread.wait();
    }
};

TEST(RequestQueue, WhereACallRunsAndWhenItsCallerReturns) {
    enum class Loop { not_begun, running, ended };
    struct Case {
        const char* name;
        Loop loop;
        bool handed_over;
    };
    for (const Case& c : {Case{"before the loop begins", Loop::not_begun, false},
                          Case{"while the loop runs", Loop::running, true},
                          Case{"once the loop has ended", Loop::ended, false}}) {
        SCOPED_TRACE(c.name);
        Window window;
        if (c.loop != Loop::not_begun) window.start();
        if (c.loop == Loop::ended) window.finish();
        std::thread::id ran_on;
        const bool handed_over = window.requests.post([&] {
            ran_on = std::this_thread::get_id();
            window.events.push(Event{EventKind::paint});
        });
        EXPECT_EQ(handed_over, c.handed_over);
        EXPECT_EQ(window.requests.hands_over(), c.handed_over);
        EXPECT_FALSE(window.requests.on_window_thread());
        if (c.handed_over) {
            EXPECT_EQ(ran_on, window.thread_id);
            // Returned only once the window thread came back from the event
            // the work pushed.
            EXPECT_EQ(window.taken, 1);
        } else {
            EXPECT_EQ(ran_on, std::thread::id{});  // left to the caller
        }
        if (c.loop == Loop::running) window.finish();
    }
}

// The window thread's own calls run in place, or a window calling itself
// would wait for ever.
TEST(RequestQueue, TheWindowThreadRunsItsOwnCallsInPlace) {
    Window window;
    window.start();
    std::atomic<bool> handed_over{true}, own{false}, asked{false};
    window.requests.post([&] {
        handed_over = window.requests.post([] {});
        own = window.requests.on_window_thread() && !window.requests.hands_over();
        asked = true;
    });
    EXPECT_TRUE(asked);
    EXPECT_FALSE(handed_over);
    EXPECT_TRUE(own);
    window.finish();
}

TEST(RequestQueue, ACallerWaitsUntilTheEventsItsWorkCausedAreHandled) {
    Window window;
    window.hold_handling = true;
    window.start();
    std::atomic<bool> returned{false};
    auto caller = std::async(std::launch::async, [&] {
        window.requests.post([&] {
            window.events.push(Event{EventKind::mouse_move});
            window.events.push(Event{EventKind::mouse_move});
        });
        returned = true;
    });
    // The run of motions is taken, and being handled: still waiting.
    ASSERT_TRUE(eventually([&] { return window.taken == 1; }));
    EXPECT_FALSE(eventually([&] { return returned.load(); }, milliseconds(20)));
    window.hold_handling = false;
    EXPECT_TRUE(eventually([&] { return returned.load(); }));
    window.finish();
    caller.wait();
}

// Three calls wait in one batch; the second throws. The first has run, the
// third never does, and all three callers return.
TEST(RequestQueue, ACallThatThrowsReleasesItsCallerAndTheRestOfTheBatch) {
    EventQueue events;
    std::atomic<int> wakes{0};
    RequestQueue requests{events, [&] { ++wakes; }};
    std::promise<void> begun;
    std::atomic<bool> go{false};
    std::vector<int> ran;
    auto window = std::async(std::launch::async, [&] {
        events.begin();
        requests.begin();
        begun.set_value();
        EXPECT_TRUE(eventually([&] { return go.load(); }));
        EXPECT_THROW(requests.run(), std::runtime_error);
        EXPECT_FALSE(requests.run());  // nothing left behind
        requests.end();
        events.end();
    });
    begun.get_future().wait();
    std::vector<std::future<bool>> callers;
    const std::function<void()> works[] = {
        [&] { ran.push_back(1); },
        [&] {
            ran.push_back(2);
            throw std::runtime_error("out of memory");
        },
        [&] { ran.push_back(3); },
    };
    for (int i = 0; i < 3; ++i) {
        callers.push_back(std::async(std::launch::async, [&, i] { return requests.post(works[i]); }));
        // One at a time, so the batch keeps their order.
        ASSERT_TRUE(eventually([&] { return wakes == i + 1; }));
    }
    go = true;
    for (auto& caller : callers) {
        ASSERT_EQ(caller.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        EXPECT_TRUE(caller.get());
    }
    window.wait();
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

TEST(RequestQueue, EndingTheLoopReleasesCallersWhoseWorkNeverRuns) {
    EventQueue events;
    std::atomic<int> wakes{0};
    RequestQueue requests{events, [&] { ++wakes; }};
    std::promise<void> begun;
    auto window = std::async(std::launch::async, [&] {
        events.begin();
        requests.begin();
        begun.set_value();
        EXPECT_TRUE(eventually([&] { return wakes == 1; }));
        requests.end();
        events.end();
    });
    begun.get_future().wait();
    bool ran = false;
    auto caller = std::async(std::launch::async, [&] { return requests.post([&] { ran = true; }); });
    ASSERT_EQ(caller.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(caller.get());
    window.wait();
    EXPECT_FALSE(ran);
    EXPECT_FALSE(requests.looping());
}

// Run under ThreadSanitizer by the test command: callers on two threads post
// while the window thread runs their work and takes the events it pushes.
// Every call runs once, on the window thread, and every caller returns.
TEST(RequestQueue, CallersOnTwoThreadsWhileTheWindowThreadRuns) {
    Window window;
    window.start();
    constexpr int calls = 2000;
    int counted = 0;  // window thread only: the sanitizer checks it
    std::atomic<int> elsewhere{0};
    const auto poster = [&] {
        for (int i = 0; i < calls; ++i) {
            const bool handed_over = window.requests.post([&] {
                if (std::this_thread::get_id() != window.thread_id) ++elsewhere;
                ++counted;
                window.events.push(Event{EventKind::button_down});
            });
            EXPECT_TRUE(handed_over);
        }
    };
    auto first = std::async(std::launch::async, poster);
    auto second = std::async(std::launch::async, poster);
    first.wait();
    second.wait();
    window.finish();
    EXPECT_EQ(counted, 2 * calls);
    EXPECT_EQ(elsewhere, 0);
    EXPECT_EQ(window.taken, 2 * calls);
}

}  // namespace
}  // namespace tavik_test
