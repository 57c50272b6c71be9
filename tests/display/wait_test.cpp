// Loop pacing and waiting for input.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "display/timing.h"
#include "headless_fixture.h"

namespace tavik_test {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

double elapsed_ms(Clock::time_point since) {
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

TEST(Pacing, FirstCallSleepsAWholePeriod) {
    uint32_t timer = 0;
    const uint32_t before = tavik::milliseconds_now();
    const auto start = Clock::now();
    const uint32_t slept = tavik::wait(20, timer);
    EXPECT_GE(elapsed_ms(start), 18.0);
    EXPECT_LE(slept, 20u);
    EXPECT_GE(slept, 15u);
    EXPECT_GE(timer, before + 20);
    EXPECT_LE(timer, before + 21);
}

TEST(Pacing, ShortWorkIsPacedWithoutDrift) {
    uint32_t timer = 0;
    tavik::wait(20, timer);
    const uint32_t first = timer;
    const auto start = Clock::now();
    for (int pass = 1; pass <= 10; ++pass) {
        std::this_thread::sleep_for(milliseconds(5));
        const uint32_t slept = tavik::wait(20, timer);
        EXPECT_LE(slept, 15u);
        EXPECT_EQ(timer, first + 20u * pass);
    }
    EXPECT_GE(elapsed_ms(start), 195.0);
}

TEST(Pacing, LongWorkNeverSleepsAndRestartsTheSchedule) {
    uint32_t timer = 0;
    tavik::wait(20, timer);
    for (int pass = 0; pass < 3; ++pass) {
        std::this_thread::sleep_for(milliseconds(30));
        EXPECT_EQ(tavik::wait(20, timer), 0u);
        const uint32_t now = tavik::milliseconds_now();
        EXPECT_LE(now - timer, 2u);
    }
}

TEST(Pacing, ATimerFarAheadOfTheClockNeverSleepsLong) {
    // What a time-of-day clock would meet at midnight.
    uint32_t timer = tavik::milliseconds_now() + 86'000'000u;
    const auto start = Clock::now();
    EXPECT_EQ(tavik::wait(20, timer), 0u);
    EXPECT_LT(elapsed_ms(start), 1000.0);
    EXPECT_LE(tavik::milliseconds_now() - timer, 2u);
}

using Waiting = HeadlessDisplay;

TEST_F(Waiting, InputFromAnotherThreadWakesOnlyItsOwnDisplay) {
    TavikDisplay mine, other;
    mine.assign(8, 8, "mine", 0, 3);
    other.assign(8, 8, "other", 0, 3);
    std::atomic<bool> started{false};
    auto waiter = std::async(std::launch::async, [&] {
        started = true;
        mine.wait();
    });
    while (!started) std::this_thread::yield();
    while (mine.has_event) std::this_thread::yield();
    window(other).move_pointer(2, 2);
    window(other).press_key(65);
    // The other display's input wakes every waiter, which goes back to sleep.
    EXPECT_EQ(waiter.wait_for(milliseconds(100)), std::future_status::timeout);
    std::thread user([&] { window(mine).press_key(13); });
    EXPECT_EQ(waiter.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    user.join();
    EXPECT_EQ(mine.key, 13u);
}

TEST_F(Waiting, ReturnsAtOnceWhenNothingCanWakeIt) {
    TavikDisplay closed, quiet;
    closed.assign(8, 8, "closed", 0, 3, false, true);
    quiet.assign(8, 8, "quiet", 0, 0);
    closed.has_event = true;
    EXPECT_FALSE(closed.wait().has_event);
    EXPECT_FALSE(quiet.wait().has_event);
    EXPECT_FALSE(TavikDisplay().wait().has_event);
}

}  // namespace
}  // namespace tavik_test
