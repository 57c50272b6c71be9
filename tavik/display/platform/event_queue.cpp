// The window's event queue: coalescing and the handled count.
#include "tavik/display/platform/event_queue.h"

namespace tavik_library::platform {

bool EventQueue::coalesces(EventKind kind) {
    switch (kind) {
    case EventKind::size:
    case EventKind::key_down:
    case EventKind::key_up:
    case EventKind::mouse_move:
        return true;
    default:
        return false;
    }
}

bool EventQueue::joins_run(EventKind run, EventKind kind) {
    return kind == run || (run == EventKind::key_down && kind == EventKind::text);
}

void EventQueue::begin() {
    std::lock_guard<std::mutex> lock(mutex_);
    owner_ = std::this_thread::get_id();
    // A queue closed before its loop begins stays not looping, so wait_handled() never blocks on
    // it.
    looping_ = !closed_;
}

// Needs the lock held. The window thread's return for another event is what proves the last run
// handled; waiters are woken only if there was one.
void EventQueue::finish_in_hand() {
    if (in_hand_ == 0) return;
    in_hand_ = 0;
    changed_.notify_all();
}

bool EventQueue::take(Event& event, const Fill& fill) {
    std::unique_lock<std::mutex> lock(mutex_);
    finish_in_hand();
    // Tested after finish_in_hand(), so callers waiting on the previous run are released even when
    // nothing more is handed out.
    if (closed_ || holds_ > 0 || events_.empty()) return false;
    take_run(lock, fill);
    lock.unlock();
    hand_out(event);
    return true;
}

bool EventQueue::wait_take(Event& event) {
    std::unique_lock<std::mutex> lock(mutex_);
    finish_in_hand();
    changed_.wait(lock, [this] { return closed_ || (holds_ == 0 && !events_.empty()); });
    if (closed_) return false;
    take_run(lock, {});
    lock.unlock();
    hand_out(event);
    return true;
}

void EventQueue::take_run(std::unique_lock<std::mutex>& lock, const Fill& fill) {
    run_.clear();
    run_.push_back(events_.front());
    events_.pop_front();
    ++removed_;
    // Both counters rise together, so taking an event does not yet make it handled. Three key
    // presses taken as one run give removed_ 3 and in_hand_ 3, hence 0 handled; the next take()
    // clears in_hand_, and a wait for mark 3 ends.
    ++in_hand_;
    if (!coalesces(run_.front().kind)) return;
    continue_run();
    // Once the run is all the queue holds, what has arrived since may
    // continue it; the fill pushes, so the lock is let go meanwhile.
    while (fill && events_.empty() && !closed_) {
        lock.unlock();
        const bool filled = fill(run_.front().kind);
        lock.lock();
        // Ends the run when nothing arrived or when what arrived is of another kind, which stays
        // queued for the next take().
        if (!filled || continue_run() == 0) break;
    }
}

uint64_t EventQueue::continue_run() {
    const EventKind kind = run_.front().kind;
    uint64_t count = 0;
    while (!events_.empty() && joins_run(kind, events_.front().kind)) {
        run_.push_back(events_.front());
        events_.pop_front();
        ++count;
    }
    removed_ += count;
    in_hand_ += count;
    return count;
}

// Works on run_ after the lock is released, so an observer that calls back into the queue does not
// deadlock on the mutex.
void EventQueue::hand_out(Event& event) {
    const EventKind kind = run_.front().kind;
    if (observer_ && coalesces(kind)) {
        for (const Event& e : run_) observer_(e);
    }
    // The newest of the run's own kind: text inside a run of key presses
    // goes to the observer only.
    for (const Event& e : run_) {
        // The last match wins: from key_down, text, key_down, text the second key_down is handed
        // out.
        if (e.kind == kind) event = e;
    }
}

void EventQueue::observe_runs(RunObserver observer) {
    // Locked, so that the window thread's begin() sees it.
    std::lock_guard<std::mutex> lock(mutex_);
    observer_ = std::move(observer);
}

void EventQueue::end() {
    std::lock_guard<std::mutex> lock(mutex_);
    looping_ = false;
    in_hand_ = 0;
    // Dropped events count as removed and none stay in hand, so the handled count reaches pushed_
    // and every mark given out so far is satisfied.
    removed_ += events_.size();
    events_.clear();
    changed_.notify_all();
}

uint64_t EventQueue::push(const Event& event) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(event);
    changed_.notify_all();
    // The mark is the total including this event: the fifth push returns 5, reached once five
    // events are handled.
    return ++pushed_;
}

uint64_t EventQueue::mark() {
    std::lock_guard<std::mutex> lock(mutex_);
    return pushed_;
}

bool EventQueue::waiting_over(uint64_t mark) const {
    const uint64_t handled = removed_ - in_hand_;
    return !looping_ || holds_ > 0 || handled >= mark;
}

void EventQueue::wait_handled(uint64_t mark) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The window thread is the one that advances the handled count, so blocking it here would
    // never end.
    if (std::this_thread::get_id() == owner_) return;
    changed_.wait(lock, [&] { return waiting_over(mark); });
}

void EventQueue::close() {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    looping_ = false;
    changed_.notify_all();
}

bool EventQueue::closed() {
    std::lock_guard<std::mutex> lock(mutex_);
    return closed_;
}

void EventQueue::hold() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++holds_;
}

// Needs an earlier hold() to match, since holds_ is unsigned. Waiters wake at each release, but
// wait_take() goes on only when the count is back to 0.
void EventQueue::release() {
    std::lock_guard<std::mutex> lock(mutex_);
    --holds_;
    changed_.notify_all();
}

}  // namespace tavik_library::platform
