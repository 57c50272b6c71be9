// Loop pacing and waiting for input.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <thread>

#include "tavik/display/timing.h"
#include "headless_fixture.h"
#include "lost_window_checks.h"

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
    const uint32_t after = tavik::milliseconds_now();
    EXPECT_GE(elapsed_ms(start), 18.0);
    EXPECT_LE(slept, 20u);
    EXPECT_GE(slept, 15u);
    // The timer started when the call began and now marks the period's end.
    EXPECT_GE(timer, before + 20);
    EXPECT_LE(timer, after);
}

TEST(Pacing, ShortWorkIsPacedWithoutDrift) {
    uint32_t timer = 0;
    tavik::wait(20, timer);
    int paced = 0;
    for (int pass = 1; pass <= 10; ++pass) {
        const uint32_t previous = timer;
        std::this_thread::sleep_for(milliseconds(5));
        const uint32_t before = tavik::milliseconds_now();
        const uint32_t slept = tavik::wait(20, timer);
        if (slept == 0) {
            // This pass was held up past its period (a busy machine): the
            // schedule restarts from when the call noticed.
            EXPECT_GE(timer, before);
            continue;
        }
        ++paced;
        // The period ends 20 ms after the last one ended, not 20 ms from now.
        EXPECT_EQ(timer, previous + 20u);
        EXPECT_LE(slept, 15u);
        EXPECT_LE(slept, timer - before);
    }
    EXPECT_GT(paced, 0);
}

TEST(Pacing, LongWorkNeverSleepsAndRestartsTheSchedule) {
    uint32_t timer = 0;
    tavik::wait(20, timer);
    for (int pass = 0; pass < 3; ++pass) {
        std::this_thread::sleep_for(milliseconds(30));
        const uint32_t before = tavik::milliseconds_now();
        EXPECT_EQ(tavik::wait(20, timer), 0u);
        const uint32_t after = tavik::milliseconds_now();
        EXPECT_GE(timer, before);
        EXPECT_LE(timer, after);
    }
}

TEST(Pacing, NeverReturnsBeforeTheEndOfItsPeriod) {
    uint32_t timer = 0;
    for (int pass = 0; pass < 20; ++pass) {
        if (tavik::wait(2, timer) != 0) {
            // Unsigned: a clock still before the deadline wraps to a huge difference.
            EXPECT_LT(tavik::milliseconds_now() - timer, 1000u) << "returned before the deadline";
        }
    }
}

TEST(Pacing, ATimerFarAheadOfTheClockNeverSleepsLong) {
    // What a time-of-day clock would meet at midnight.
    const uint32_t before = tavik::milliseconds_now();
    uint32_t timer = before + 86'000'000u;
    const auto start = Clock::now();
    EXPECT_EQ(tavik::wait(20, timer), 0u);
    EXPECT_LT(elapsed_ms(start), 1000.0);
    EXPECT_GE(timer, before);
    EXPECT_LE(timer, tavik::milliseconds_now());
}

// The std::chrono form: the same rules with a period to the nanosecond.
TEST(PacingInNanoseconds, SleepsToEachPeriodsEndAndKeepsTheScheduleExact) {
    using std::chrono::nanoseconds;
    using namespace std::chrono_literals;
    const nanoseconds period(16'666'666);  // 1 s / 60, as 1s / 60.0 gives it
    TavikTimer timer;
    const nanoseconds start = tavik::clock_now();
    const nanoseconds first = tavik::wait(1s / 60.0, timer);
    EXPECT_LE(first, period);
    EXPECT_GE(timer.period_end, start + period);
    EXPECT_GE(tavik::clock_now(), timer.period_end);  // never back before its end
    int paced = 0;
    for (int pass = 0; pass < 6; ++pass) {
        const nanoseconds previous = timer.period_end;
        std::this_thread::sleep_for(milliseconds(2));
        const nanoseconds before = tavik::clock_now();
        const nanoseconds slept = tavik::wait(1s / 60.0, timer);
        if (slept.count() == 0) {  // held up past the period on a busy machine
            EXPECT_GE(timer.period_end, before);
            continue;
        }
        ++paced;
        // Exactly one period after the last end: no rounding, no drift.
        EXPECT_EQ(timer.period_end, previous + period);
        EXPECT_LE(slept, timer.period_end - before);
        EXPECT_GE(tavik::clock_now(), timer.period_end);
    }
    EXPECT_GT(paced, 0);
}

TEST(PacingInNanoseconds, LateLoopsOddTimersAndEmptyPeriodsNeverSleep) {
    using std::chrono::nanoseconds;
    struct Case {
        const char* what;
        std::chrono::duration<double> period;
        nanoseconds end_from_now;
    };
    const Case cases[] = {
        {"a period long over", milliseconds(5), -milliseconds(50)},
        {"a timer a day ahead", milliseconds(20), std::chrono::hours(24)},
        {"a timer of the far past", milliseconds(20), nanoseconds(INT64_MIN / 2)},
        {"a period of 0", nanoseconds(0), nanoseconds(0)},
        {"a negative period", -milliseconds(20), nanoseconds(0)},
        {"the most negative period", nanoseconds::min(), nanoseconds(0)},
        {"a period of NaN", std::chrono::duration<double>(std::nan("")), nanoseconds(0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const nanoseconds before = tavik::clock_now();
        TavikTimer timer{before + c.end_from_now};
        const auto start = Clock::now();
        EXPECT_EQ(tavik::wait(c.period, timer).count(), 0);
        EXPECT_LT(elapsed_ms(start), 1000.0);
        EXPECT_GE(timer.period_end, before);
        EXPECT_LE(timer.period_end, tavik::clock_now());
    }
    // The longest period on a timer of the far past: no sum overflows, and
    // the schedule restarts from now.
    TavikTimer timer{tavik::clock_now() - nanoseconds(INT64_MAX / 2)};
    EXPECT_EQ(tavik::wait(nanoseconds(INT64_MAX), timer).count(), 0);
}

using Waiting = HeadlessDisplay;

TEST_F(Waiting, InputFromAnotherThreadWakesOnlyItsOwnDisplay) {
    TavikDisplay mine, other;
    mine.assign(8, 8, "mine", 0, 3);
    other.assign(8, 8, "other", 0, 3);
    // Only wait() clears has_event: once it reads false the waiter is inside.
    mine.has_event = true;
    auto waiter = std::async(std::launch::async, [&] { mine.wait(); });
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

TEST_F(Waiting, ALostWindowStaysClosedAndNothingWaitsForIt) {
    TavikDisplay lost, closed;
    lost.assign(8, 8, "lost", 0, 3);
    closed.assign(8, 8, "closed", 0, 3);
    window(lost).lose();
    window(closed).close();
    EXPECT_FALSE(closed.is_lost);
    expect_stays_closed(lost);
    EXPECT_FALSE(window(lost).visible() && lost.is_closed) << "shown while marked closed";
    // A new window starts afresh.
    lost.assign(8, 8, "again", 0, 3);
    EXPECT_FALSE(lost.is_closed);
    EXPECT_FALSE(lost.is_lost);
}

}  // namespace
}  // namespace tavik_test
