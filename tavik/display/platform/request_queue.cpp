// Native calls handed to the window thread, each caller waiting for its own.
#include "tavik/display/platform/request_queue.h"

#include <utility>

namespace tavik_library::platform {

// Callers block in post() on a pointer to a Request on their own stack, which run() or end() marks
// done under mutex_. The caller then waits on the event queue, unlocked, until the events up to
// its mark are handled. Work itself runs without the lock.
RequestQueue::RequestQueue(EventQueue& events, std::function<void()> wake) : events_(events), wake_(std::move(wake)) {}

void RequestQueue::begin() {
    std::lock_guard<std::mutex> lock(mutex_);
    owner_ = std::this_thread::get_id();
    looping_ = !events_.closed();
}

// With the lock held.
void RequestQueue::release(Request& request, uint64_t mark) {
    request.mark = mark;
    request.done = true;
    // Callers share one condition variable, so all wake and each checks its own flag.
    done_.notify_all();
}

bool RequestQueue::run() {
    std::deque<Request*> batch;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Work posted while this batch runs waits for the next run().
        batch.swap(requests_);
    }
    for (size_t i = 0; i < batch.size(); ++i) {
        try {
            (*batch[i]->work)();
        } catch (...) {
            std::lock_guard<std::mutex> lock(mutex_);
            // If the second of three throws, the first already has its mark; the second and third
            // get 0.
            for (size_t j = i; j < batch.size(); ++j) release(*batch[j], 0);
            throw;
        }
        const uint64_t mark = events_.mark();
        std::lock_guard<std::mutex> lock(mutex_);
        release(*batch[i], mark);
    }
    return !batch.empty();
}

void RequestQueue::end() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Cleared under the lock post() checks it with, so no request can slip in after the clear.
    looping_ = false;
    for (Request* request : requests_) release(*request, 0);
    requests_.clear();
}

bool RequestQueue::post(const std::function<void()>& work) {
    Request request{&work};
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // The window thread would wait for itself for ever.
        if (!looping_ || std::this_thread::get_id() == owner_) return false;
        requests_.push_back(&request);
        wake_();
        done_.wait(lock, [&] { return request.done; });
    }
    events_.wait_handled(request.mark);
    return true;
}

bool RequestQueue::hands_over() {
    std::lock_guard<std::mutex> lock(mutex_);
    return looping_ && std::this_thread::get_id() != owner_;
}

bool RequestQueue::on_window_thread() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Stays true on that thread after end(), which keeps owner_.
    return std::this_thread::get_id() == owner_;
}

bool RequestQueue::looping() {
    std::lock_guard<std::mutex> lock(mutex_);
    return looping_;
}

}  // namespace tavik_library::platform
