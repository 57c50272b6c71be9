// The native calls that other threads hand to one window's thread.
#pragma once

/// \file
/// The native calls that other threads hand to one window's thread (internal).

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "tavik/display/platform/event_queue.h"

namespace tavik_library::platform {

/// The native calls that other threads hand to one window's thread.
///
/// A backend whose native objects belong to its window thread (moves,
/// resizes, showing, the title, the cursor) posts such a call from the
/// program's thread and returns only once the window thread has carried it
/// out and handled the events it caused, the way a message sent to a window
/// is handled before the send returns.
///
/// How a backend uses it:
/// ```
///   begin_event_loop(): events.begin(); requests.begin();
///   next_event():       between takes, requests.run() (true: look again);
///                       once the loop must end: requests.end(); events.end();
///   a call:             if (!requests.post(work)) { run work in place; }
/// ```
/// The work a backend posts includes bringing in the events it caused (a
/// round trip, reading the connection): those pushed to the event queue by
/// the time it returns are the ones its caller waits for.
class RequestQueue {
public:
    /// `events` is the window's event queue, whose handled-waits the callers
    /// wait on. `wake` wakes the window thread's native wait; it is called
    /// with the queue's lock held, so it must not call back into the queue.
    RequestQueue(EventQueue& events, std::function<void()> wake);

    // --- The window thread --------------------------------------------------

    /// The calling thread is the window thread from now on; the loop runs
    /// unless the event queue is already closed.
    void begin();
    /// Runs the work posted so far, oldest first, and releases each caller
    /// with the events pushed by the time its work returned; true when there
    /// was any. When one throws, its caller and the callers of the rest of
    /// the batch (whose work does not run) are released before the exception
    /// goes on, so nobody waits for ever.
    bool run();
    /// The loop is over: work still posted is dropped and its callers
    /// return; later calls run in place.
    void end();

    // --- Any thread -----------------------------------------------------------

    /// Hands `work` to the window thread and returns true once it has run
    /// there and the events it caused have been handled (or once it was
    /// dropped, the loop ending or an earlier call throwing). Returns false
    /// at once, without running it, on the window thread itself or while no
    /// loop runs: the caller then runs it in place.
    bool post(const std::function<void()>& work);
    /// Whether post() from this thread would hand the work over.
    bool hands_over();
    /// Whether the calling thread is the window thread (the last that
    /// called begin()).
    bool on_window_thread();
    /// Whether the loop runs: between begin() and end().
    bool looping();

private:
    // A posted call, on its caller's stack until it is done.
    struct Request {
        const std::function<void()>* work;
        bool done = false;
        uint64_t mark = 0;  // the events it caused, for EventQueue::wait_handled()
    };

    void release(Request& request, uint64_t mark);

    EventQueue& events_;
    std::function<void()> wake_;
    std::mutex mutex_;
    std::condition_variable done_;
    std::deque<Request*> requests_;
    bool looping_ = false;
    std::thread::id owner_;
};

}  // namespace tavik_library::platform
