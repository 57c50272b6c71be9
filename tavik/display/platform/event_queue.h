// The queue of one window's events, between its backend and the display.
#pragma once

/// \file
/// The queue of one window's events, between its backend and the display (internal).

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "tavik/display/platform/platform.h"

namespace tavik_library::platform {

/// The queue of one window's events, between its backend and the display.
///
/// Every backend keeps its window's events here, so the two rules that matter
/// most in the platform layer live in one place:
/// - Coalescing: take() hands out a run of sizes, key presses, key releases
///   or pointer motions at the front of the queue as one event with the
///   values of the newest; the others are seen only by the run observer,
///   when there is one. Runs end at any event of another kind, so a press,
///   release, press keeps its order; only the text that key presses type
///   stays inside their run (for the observer alone).
/// - Handled-waits: an event counts as handled once the window thread comes
///   back for the next one (or the loop ends); the events of a run count as
///   handled together. A call from the program's
///   thread that made the window system send the window events returns only
///   after wait_handled(), the way a message sent to a window is handled
///   before the send returns.
///
/// How a backend uses it, on its window thread:
/// ```
///   begin_event_loop(): queue.begin();
///   next_event():       loop { if (queue.take(event, fill)) return true;
///                              sleep in the native wait, converting each
///                              native event with queue.push(); }
///                       (or queue.wait_take(event), for a backend whose
///                       events are all pushed by other threads)
///                       once the loop must end: queue.end(); return false;
///   quit():             queue.close(), then wake the native wait.
/// ```
/// From any thread: push() the converted events; after a native call whose
/// events must be handled before the call returns, wait_handled(). The queue
/// never wakes a native wait itself: a backend that pushes from another
/// thread while its window thread sleeps outside wait_take() wakes it.
///
/// Events are copied whole, so fields added to Event travel without a change
/// here; a new kind that coalesces is added to coalesces().
class EventQueue {
public:
    /// Converts the native events that have already arrived, pushing them;
    /// true when it pushed any. `kind` is that of the run being coalesced, for
    /// a backend that converts only what would join it. Called by take()
    /// without the queue's lock held.
    using Fill = std::function<bool(EventKind kind)>;

    /// Whether a run of events of `kind` is handed out as its newest one.
    static bool coalesces(EventKind kind);
    /// Whether an event of `kind` belongs to a run of `run` events: one of
    /// the same kind, or the text of a key press in a run of key presses.
    static bool joins_run(EventKind run, EventKind kind);

    // --- The window thread --------------------------------------------------

    /// The calling thread is the window thread from now on; its handled-waits
    /// are kept until end() or close().
    void begin();
    /// Marks the events handed out last as handled and hands out the next,
    /// coalesced; false when the queue is empty, held or closed. While the
    /// queue holds nothing but the run, `fill` (when given) is asked to
    /// bring in what has arrived since, which may continue it.
    bool take(Event& event, const Fill& fill = {});
    /// take(), blocking until there is an event; false once closed.
    bool wait_take(Event& event);
    /// The loop is over: queued events are dropped and every waiter returns.
    void end();
    /// Before begin(): `observer` sees each event of every coalesced run,
    /// oldest first, the one handed out included, before take() returns.
    /// It is called on the window thread without the queue's lock held.
    void observe_runs(RunObserver observer);

    // --- Any thread -----------------------------------------------------------

    /// Appends an event; returns the mark that covers it.
    uint64_t push(const Event& event);
    /// How many events were pushed so far; wait_handled() takes it.
    uint64_t mark();
    /// Returns once every event pushed before `mark` has been handled, or at
    /// once when no loop runs, the queue is held, or on the window thread
    /// itself (which would wait for itself).
    void wait_handled(uint64_t mark);
    /// wait_handled() for everything pushed so far.
    void wait_handled() { wait_handled(mark()); }
    /// Ends the loop from outside: take() and wait_take() return false from
    /// now on, and waiters return.
    void close();
    /// Whether close() was called.
    bool closed();
    /// While held (calls nest), nothing is handed out and nobody waits:
    /// events pile up to be seen together on release.
    void hold();
    /// Ends one hold(); the last one hands out what piled up.
    void release();

private:
    bool waiting_over(uint64_t mark) const;
    void finish_in_hand();
    // Moves the front event and the run it starts into run_; the queue
    // must hold one. The lock is let go while `fill` runs.
    void take_run(std::unique_lock<std::mutex>& lock, const Fill& fill);
    // Moves the events at the front of the kind of run_'s into it; how many.
    uint64_t continue_run();
    // Without the lock: shows run_ to the observer and hands out its newest.
    void hand_out(Event& event);

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Event> events_;
    uint64_t pushed_ = 0;
    uint64_t removed_ = 0;   // taken, coalesced or dropped
    uint64_t in_hand_ = 0;   // those of them still being handled
    bool looping_ = false;
    bool closed_ = false;
    uint32_t holds_ = 0;
    std::thread::id owner_;  // the window thread
    RunObserver observer_;    // set before begin(), then read on the window thread only
    std::vector<Event> run_;  // the run being handed out
};

}  // namespace tavik_library::platform
