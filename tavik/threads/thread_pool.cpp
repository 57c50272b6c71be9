// The workers: one mutex and two condition variables around one operation
// at a time. A worker claims its part under the mutex; the calling thread
// claims the parts left unclaimed with an atomic exchange; so each part runs
// exactly once, and the operation (on the caller's stack) is never touched
// once its last part is done.
#include "tavik/threads/thread_pool_p.h"

#ifndef _WIN32
#include <pthread.h>
#endif

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tavik_library::detail {

namespace {

struct Operation {
    size_t parts;
    void (*run)(const void* context, size_t part);
    const void* context;
    std::unique_ptr<std::atomic<bool>[]> claimed;
    size_t done = 0;  // under the pool's mutex
};

std::atomic<bool> take_over_unstarted{true};

class Pool {
public:
    ~Pool() { keep(0); }

    void run(size_t parts, void (*work)(const void*, size_t), const void* context) {
        std::unique_lock<std::mutex> busy(busy_, std::try_to_lock);
        if (!busy.owns_lock()) {
            // Another operation has the workers.
            for (size_t part = 0; part < parts; ++part) work(context, part);
            return;
        }
        Operation operation{parts, work, context, std::make_unique<std::atomic<bool>[]>(parts)};
        for (size_t part = 0; part < parts; ++part) operation.claimed[part] = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            start_workers(parts - 1);
            operation_ = &operation;
            ++generation_;
        }
        wake_.notify_all();
        const bool take_over = take_over_unstarted.load(std::memory_order_relaxed);
        size_t mine = 0;
        // Part 0 is this thread's own; the others go to their workers, but
        // those not begun by now are taken over.
        for (size_t part = 0; part < parts; ++part) {
            if ((part == 0 || take_over) && !operation.claimed[part].exchange(true)) {
                work(context, part);
                ++mine;
            }
        }
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            operation.done += mine;
            mine = 0;
            finished_.wait(lock, [&] { return operation.done == parts || orphaned(operation); });
            if (operation.done == parts) break;
            // A part whose worker could not be started or was stopped.
            lock.unlock();
            for (size_t part = 1; part < parts; ++part) {
                if (!operation.claimed[part].exchange(true)) {
                    work(context, part);
                    ++mine;
                }
            }
            lock.lock();
        }
        operation_ = nullptr;
    }

    // Stops the workers from `count` on.
    void keep(size_t count) {
        std::vector<std::thread> stopping;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (workers_.size() <= count) return;
            keep_ = count;
            for (size_t i = count; i < workers_.size(); ++i) stopping.push_back(std::move(workers_[i]));
            workers_.resize(count);
        }
        wake_.notify_all();
        finished_.notify_all();  // their unclaimed parts go to the calling thread
        for (std::thread& worker : stopping) worker.join();
    }

    bool exists() {
        std::lock_guard<std::mutex> lock(mutex_);
        return !workers_.empty();
    }

private:
    // Under the mutex. A worker that cannot be started leaves its part to
    // the calling thread.
    void start_workers(size_t count) {
        keep_ = std::max(keep_, count);
        while (workers_.size() < count) {
            try {
                workers_.emplace_back([this, index = workers_.size(), seen = generation_] { serve(index, seen); });
            } catch (...) {
                return;
            }
        }
    }

    // Under the mutex: whether a part is left that no worker will claim.
    bool orphaned(const Operation& operation) const {
        for (size_t part = 1; part < operation.parts; ++part) {
            if (part > workers_.size() && !operation.claimed[part].load()) return true;
        }
        return false;
    }

    void serve(size_t index, uint64_t seen) {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return index >= keep_ || generation_ != seen; });
            if (index >= keep_) return;
            seen = generation_;
            Operation* operation = operation_;
            const size_t part = index + 1;
            if (!operation || part >= operation->parts || operation->claimed[part].exchange(true)) continue;
            lock.unlock();
            operation->run(operation->context, part);
            lock.lock();
            if (++operation->done == operation->parts) finished_.notify_all();
        }
    }

    std::mutex busy_;  // held by the operation that has the workers
    std::mutex mutex_;
    std::condition_variable wake_, finished_;
    std::vector<std::thread> workers_;
    size_t keep_ = 0;  // workers with an index below it serve
    Operation* operation_ = nullptr;
    uint64_t generation_ = 0;
};

// The pool, made on first use and stopped at exit. In a child process made
// by fork() only the forking thread exists: the parent's pool (whose
// workers are not there, and whose mutexes and condition variables may
// hold their state) is left as it is, and the child makes a pool of its own.
std::atomic<Pool*> current_pool{nullptr};
std::vector<Pool*> left_in_child;  // kept reachable, never used again

struct PoolOwner {
    PoolOwner() {
#ifndef _WIN32
        pthread_atfork(nullptr, nullptr, [] {
            if (Pool* parents = current_pool.exchange(nullptr)) left_in_child.push_back(parents);
        });
#endif
    }
    ~PoolOwner() { delete current_pool.exchange(nullptr); }
};

Pool& pool() {
    static PoolOwner owner;
    Pool* existing = current_pool.load();
    if (existing) return *existing;
    auto made = std::make_unique<Pool>();
    if (current_pool.compare_exchange_strong(existing, made.get())) return *made.release();
    return *existing;
}

}  // namespace

void run_parts(size_t parts, void (*run)(const void* context, size_t part), const void* context) {
    if (parts <= 1) {
        if (parts == 1) run(context, 0);
        return;
    }
    pool().run(parts, run, context);
}

void keep_workers(size_t count) {
    if (Pool* existing = current_pool.load()) existing->keep(count);
}

void set_taking_over_unstarted_parts(bool take_over) { take_over_unstarted.store(take_over); }

bool taking_over_unstarted_parts() { return take_over_unstarted.load(std::memory_order_relaxed); }

}  // namespace tavik_library::detail
