// TavikInputQueue: the bounded, ordered queue of input events that a display
// fills from its window thread and the program empties from its own.
//
// It holds at most `capacity` events in a buffer allocated once. When it is
// full the oldest event makes room for the newest and is counted as dropped,
// so a program that never reads the queue costs no memory per event. A
// pointer move that follows another pointer move still waiting is merged
// into it: the queue keeps the newest position, not the path. Every member
// may be called from any thread.
#pragma once

/// \file
/// TavikInputQueue: the bounded, ordered queue of input events that a display fills.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "tavik/display/input_event.h"

namespace tavik_library {

/// A bounded first-in, first-out queue of input events, safe between threads.
class TavikInputQueue {
public:
    /// The most events the queue holds.
    static constexpr size_t capacity = 1024;

    TavikInputQueue();

    /// Appends `event`, or merges it into the last one when both are
    /// pointer moves; drops the oldest event when the queue is full.
    void push(const TavikInputEvent& event);
    /// Takes the oldest event; none when the queue is empty.
    std::optional<TavikInputEvent> pop();
    /// Whether no event waits.
    bool empty() const;
    /// Events waiting now.
    size_t size() const;
    /// Events dropped because the queue was full, since it was last cleared.
    uint64_t dropped() const;
    /// Empties the queue and sets the dropped count to 0.
    void clear();

private:
    mutable std::mutex mutex_;
    std::unique_ptr<TavikInputEvent[]> ring_;
    size_t first_ = 0;  // index of the oldest event
    size_t count_ = 0;
    uint64_t dropped_ = 0;
};

}  // namespace tavik_library
