// An input flood into one display whose program reads nothing: 100,000
// pointer motions and 10,000 key presses. The display's memory must not
// grow with the events, it must keep the newest mouse position and exactly
// the 256 newest keys, and a thread waiting for input must wake.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <future>
#include <utility>
#include <vector>

#include "tavik/display/display.h"
#include "tavik/display/headless_display.h"
#include "tests/soak/memory_p.h"

namespace {

using tavik_library::Tavik;
using tavik_library::TavikDisplay;
using namespace tavik_library::platform;

constexpr int motions = 100000;
constexpr int keys = 10000;
constexpr int64_t growth_limit = 64 * 1024;
constexpr int64_t resident_limit = 1024 * 1024;
constexpr auto patience = std::chrono::seconds(30);

constexpr int32_t width = 64;
constexpr int32_t height = 48;

int32_t motion_x(int i) { return i % width; }
int32_t motion_y(int i) { return (i / width) % height; }
// Letters and digits, so no key of the sequence means anything special.
uint32_t key_code(int i) { return i % 2 ? 65 + uint32_t(i % 26) : 48 + uint32_t(i % 10); }

class EventFlood : public testing::Test {
protected:
    void SetUp() override {
        headless::select(1280, 1024);
        display = std::make_unique<TavikDisplay>(Tavik<unsigned char>(width, height, 1, 3, 40), "flood", 0, 3);
        window = headless::window_of(*display);
        ASSERT_NE(window, nullptr);
    }

    std::unique_ptr<TavikDisplay> display;
    headless::HeadlessWindow* window = nullptr;
};

}  // namespace

// Every event handled before the next is sent, as a user's events arrive.
TEST_F(EventFlood, KeepsNewestStateAndNoMemoryPerEvent) {
    // A waiter blocks until the first event of the flood.
    auto waiter = std::async(std::launch::async, [&] { display->wait(); });
    const auto flood = [&] {
        for (int i = 0; i < motions; ++i) window->move_pointer(motion_x(i), motion_y(i));
        for (int i = 0; i < keys; ++i) window->press_key(key_code(i));
        window->settle();
    };
    // A first flood as warm-up: whatever the first events allocate once is
    // not growth, nor what the allocator's per-thread caches take until they
    // balance (the queue's blocks are allocated here and freed on the window
    // thread). Its first event wakes the waiter.
    flood();
    ASSERT_EQ(waiter.wait_for(patience), std::future_status::ready) << "the waiter did not wake";
    const uint64_t heap_before = tavik_soak::heap_bytes();
    const uint64_t resident_before = tavik_soak::resident_bytes();

    const auto start = std::chrono::steady_clock::now();
    flood();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;

    const int64_t heap_growth = int64_t(tavik_soak::heap_bytes()) - int64_t(heap_before);
    const int64_t resident_growth = int64_t(tavik_soak::resident_bytes()) - int64_t(resident_before);
    std::printf("flood: %d events in %.2f s (%.0f events/s); heap %+lld bytes, resident %+lld bytes\n",
                motions + keys, elapsed.count(), (motions + keys) / elapsed.count(),
                static_cast<long long>(heap_growth), static_cast<long long>(resident_growth));
    // The heap is what the display holds. Resident memory also holds the
    // sanitizer's own bookkeeping, which takes a page now and then; it may not
    // grow by anything near what keeping the events would take (24 bytes each).
    EXPECT_LT(heap_growth, growth_limit);
    EXPECT_LT(resident_growth, resident_limit);

    EXPECT_EQ(display->mouse_x, motion_x(motions - 1));
    EXPECT_EQ(display->mouse_y, motion_y(motions - 1));
    // Newest first: entry i is the key sent i presses before the last.
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(display->key_history[i], key_code(keys - 1 - i)) << "history entry " << i;
    }
    EXPECT_TRUE(display->has_event);

    // The input queue, which nobody reads here, kept its newest events in its
    // fixed room (the heap bound above holds it too) and counted the rest.
    size_t queued = 0;
    uint32_t last_key = 0;
    while (const std::optional<tavik_library::TavikInputEvent> event = display->next_input()) {
        ++queued;
        if (event->kind == tavik_library::TavikInputKind::key_down) last_key = event->code;
    }
    std::printf("flood: input queue kept %zu events, dropped %llu\n", queued,
                static_cast<unsigned long long>(display->dropped_input()));
    EXPECT_EQ(queued, tavik_library::TavikInputQueue::capacity);
    // Each flood's motions merge into one queued move; its key presses stay.
    EXPECT_EQ(display->dropped_input(), uint64_t{2 * (keys + 1)} - tavik_library::TavikInputQueue::capacity);
    EXPECT_EQ(last_key, key_code(keys - 1));
}

// The whole flood queued at once, faster than the window thread takes it:
// the display must still end with the last position and key sent, and a
// waiter must wake.
TEST_F(EventFlood, QueuedBurstEndsWithTheLastEventSent) {
    auto waiter = std::async(std::launch::async, [&] { display->wait(); });
    {
        headless::Burst burst(*window);
        for (int i = 0; i < motions; ++i) window->move_pointer(motion_x(i), motion_y(i));
        for (int i = 0; i < keys; ++i) window->press_key(key_code(i));
        // The last motion after the keys, so it is the newest of its kind.
        window->move_pointer(5, 7);
    }
    window->settle();
    ASSERT_EQ(waiter.wait_for(patience), std::future_status::ready) << "the waiter did not wake";
    EXPECT_EQ(display->mouse_x, 5);
    EXPECT_EQ(display->mouse_y, 7);
    EXPECT_EQ(display->key, key_code(keys - 1));
}

// A burst coalesces only events of one kind that follow each other: a
// release between two presses keeps its place, so the key held at the end
// of the burst is the one the display reports, and the last motion wins.
TEST_F(EventFlood, BurstsKeepTheOrderOfPressesAndReleases) {
    struct Case {
        const char* name;
        std::vector<std::pair<bool, uint32_t>> keys;  // press or release, code
        uint32_t held;
        std::vector<uint32_t> newest;  // key_history from entry 0
    };
    const Case cases[] = {
        {"press, release, press", {{true, 65}, {false, 65}, {true, 66}}, 66, {66, 0, 65}},
        {"two taps", {{true, 65}, {false, 65}, {true, 66}, {false, 66}}, 0, {0, 66, 0, 65}},
        {"presses then a release", {{true, 65}, {true, 66}, {true, 67}, {false, 67}}, 0, {0, 67}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            headless::Burst burst(*window);
            window->move_pointer(1, 2);
            for (const auto& [press, code] : c.keys) {
                if (press) window->press_key(code);
                else window->release_key(code);
            }
            window->move_pointer(3, 4);
            window->move_pointer(5, 6);
        }
        window->settle();
        EXPECT_EQ(display->key, c.held);
        for (size_t i = 0; i < c.newest.size(); ++i) EXPECT_EQ(display->key_history[i], c.newest[i]) << i;
        EXPECT_EQ(display->mouse_x, 5);
        EXPECT_EQ(display->mouse_y, 6);
    }
}
