// The input queue: a ring buffer under one lock.
#include "tavik/display/input_queue.h"

namespace tavik_library {

TavikInputQueue::TavikInputQueue() : ring_(new TavikInputEvent[capacity]) {}

void TavikInputQueue::push(const TavikInputEvent& event) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (count_ > 0 && event.kind == TavikInputKind::pointer_move) {
        // The newest event sits count_ - 1 places after the oldest, wrapping at the end: with
        // first_ 1020 and count_ 10 it is slot 1029 % 1024 = 5.
        TavikInputEvent& last = ring_[(first_ + count_ - 1) % capacity];
        if (last.kind == TavikInputKind::pointer_move) {
            // The whole event is replaced, time and modifiers included, and count_ stays, so a
            // merge into a full queue drops nothing.
            last = event;
            return;
        }
    }
    if (count_ == capacity) {
        // Giving up the oldest frees the very slot written below: first_ 0 becomes 1, count_ 1023,
        // and (1 + 1023) % 1024 is 0 again.
        first_ = (first_ + 1) % capacity;
        --count_;
        ++dropped_;
    }
    ring_[(first_ + count_) % capacity] = event;
    ++count_;
}

std::optional<TavikInputEvent> TavikInputQueue::pop() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (count_ == 0) return std::nullopt;
    const TavikInputEvent event = ring_[first_];
    first_ = (first_ + 1) % capacity;
    --count_;
    return event;
}

bool TavikInputQueue::empty() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return count_ == 0;
}

size_t TavikInputQueue::size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return count_;
}

uint64_t TavikInputQueue::dropped() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return dropped_;
}

void TavikInputQueue::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    first_ = 0;
    count_ = 0;
    dropped_ = 0;
}

}  // namespace tavik_library
