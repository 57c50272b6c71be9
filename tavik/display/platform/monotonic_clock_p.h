// The monotonic clock in nanoseconds, and sleeping until an instant of it.
//
// Absolute deadlines keep a paced loop from drifting and from spending its
// budget on rounding: the sleep ends at the instant asked for, not at a
// whole number of milliseconds from whenever the call was made.
#pragma once

#include <cstdint>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <ctime>
#endif

namespace tavik_library::platform {

#ifdef _WIN32

inline int64_t monotonic_nanoseconds() {
    static const int64_t frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<int64_t>(f.QuadPart);
    }();
    LARGE_INTEGER count;
    QueryPerformanceCounter(&count);
    const int64_t ticks = static_cast<int64_t>(count.QuadPart);
    // Split so that the product cannot overflow for any uptime.
    return ticks / frequency * 1'000'000'000 + ticks % frequency * 1'000'000'000 / frequency;
}

// Windows has no absolute sleep on this clock: a high-resolution waitable
// timer (where the system offers one; else an ordinary one) is armed for
// what remains, and armed again for any rest left when it fires early.
inline void sleep_until_nanoseconds(int64_t deadline) {
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif
    HANDLE timer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
    if (!timer) timer = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
    for (int64_t now = monotonic_nanoseconds(); now < deadline; now = monotonic_nanoseconds()) {
        const int64_t remaining_100ns = (deadline - now + 99) / 100;
        LARGE_INTEGER due;
        due.QuadPart = -remaining_100ns;  // negative: relative to now
        if (!timer || !SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) {
            Sleep(static_cast<DWORD>((remaining_100ns + 9999) / 10000));
            continue;
        }
        WaitForSingleObject(timer, INFINITE);
    }
    if (timer) CloseHandle(timer);
}

#else

inline int64_t monotonic_nanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

#ifdef __EMSCRIPTEN__

// In a browser an absolute clock_nanosleep() never returns: the sleep is
// relative, to what remains of the deadline, and taken again for any rest
// left when it ends early.
inline void sleep_until_nanoseconds(int64_t deadline) {
    for (int64_t now = monotonic_nanoseconds(); now < deadline; now = monotonic_nanoseconds()) {
        const int64_t remaining = deadline - now;
        const timespec pause{static_cast<time_t>(remaining / 1'000'000'000), static_cast<long>(remaining % 1'000'000'000)};
        nanosleep(&pause, nullptr);
    }
}

#else

inline void sleep_until_nanoseconds(int64_t deadline) {
    const timespec until{static_cast<time_t>(deadline / 1'000'000'000), static_cast<long>(deadline % 1'000'000'000)};
    // A signal handler interrupts the sleep; the deadline stays the same.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

#endif

#endif

}  // namespace tavik_library::platform
