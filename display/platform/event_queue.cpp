// The window's event queue: coalescing and the handled count.
#include "display/platform/event_queue.h"

namespace tavik_library::platform {

// Keeps events in order between the threads that push them and the window thread that takes them,
// folding a run of neighbours of one coalescing kind into its newest. A taken event stays in hand
// until the next take or end() counts it as handled. push() numbers the events, and wait_handled()
// blocks until the handled count reaches such a number.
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

void EventQueue::begin() {
    std::lock_guard<std::mutex> lock(mutex_);
    owner_ = std::this_thread::get_id();
    looping_ = !closed_;
}

// Asking for another event is the sign that the last one is done, so both takes call this before
// any test that can return false.
void EventQueue::finish_in_hand() {
    if (!in_hand_) return;
    in_hand_ = false;
    changed_.notify_all();
}

bool EventQueue::take(Event& event, const Fill& fill) {
    std::unique_lock<std::mutex> lock(mutex_);
    finish_in_hand();
    if (closed_ || holds_ > 0 || events_.empty()) return false;
    take_front(lock, event, fill);
    return true;
}

bool EventQueue::wait_take(Event& event) {
    std::unique_lock<std::mutex> lock(mutex_);
    finish_in_hand();
    changed_.wait(lock, [this] { return closed_ || (holds_ == 0 && !events_.empty()); });
    if (closed_) return false;
    take_front(lock, event, {});
    return true;
}

void EventQueue::take_front(std::unique_lock<std::mutex>& lock, Event& event, const Fill& fill) {
    event = events_.front();
    events_.pop_front();
    ++removed_;
    in_hand_ = true;
    if (!coalesces(event.kind)) return;
    if (observer_) observer_(event);
    uint64_t dropped = drop_run(event);
    // Once the run is all the queue holds, what has arrived since may
    // continue it; the fill pushes, so the lock is let go meanwhile.
    while (fill && events_.empty() && !closed_) {
        lock.unlock();
        const bool filled = fill(event.kind);
        lock.lock();
        if (!filled) break;
        const uint64_t more = drop_run(event);
        // A fill that reports success but adds nothing of this kind must end the loop, or it could
        // spin on an empty queue.
        if (more == 0) break;
        dropped += more;
    }
    // The event in hand is not handled yet, so only dropped ones raise the handled count and can
    // free a waiter.
    if (dropped != 0) changed_.notify_all();
}

// Needs mutex_ held. With moves to x 5, 6, 7 and then a key_down, 5 is in hand, run reaches 2,
// event takes the values of 7 and the key_down stays in front.
uint64_t EventQueue::drop_run(Event& event) {
    uint64_t run = 0;
    while (run < events_.size() && events_[run].kind == event.kind) {
        if (observer_) observer_(events_[run]);
        ++run;
    }
    if (run == 0) return 0;
    event = events_[run - 1];
    events_.erase(events_.begin(), events_.begin() + static_cast<std::ptrdiff_t>(run));
    removed_ += run;
    return run;
}

void EventQueue::observe_runs(RunObserver observer) {
    std::lock_guard<std::mutex> lock(mutex_);
    observer_ = std::move(observer);
}

void EventQueue::end() {
    std::lock_guard<std::mutex> lock(mutex_);
    looping_ = false;
    in_hand_ = false;
    removed_ += events_.size();
    events_.clear();
    changed_.notify_all();
}

uint64_t EventQueue::push(const Event& event) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(event);
    changed_.notify_all();
    return ++pushed_;
}

uint64_t EventQueue::mark() {
    std::lock_guard<std::mutex> lock(mutex_);
    return pushed_;
}

bool EventQueue::waiting_over(uint64_t mark) const {
    // With three events pushed and the third in hand, removed_ is 3 but handled is 2, so mark 3
    // still waits.
    const uint64_t handled = removed_ - (in_hand_ ? 1 : 0);
    return !looping_ || holds_ > 0 || handled >= mark;
}

void EventQueue::wait_handled(uint64_t mark) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The owner would wait on itself, since its own next take is what finishes the event in hand.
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

void EventQueue::release() {
    std::lock_guard<std::mutex> lock(mutex_);
    --holds_;
    changed_.notify_all();
}

}  // namespace tavik_library::platform
