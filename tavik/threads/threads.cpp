// The process-wide thread count and the runner of an operation's parts.
#include "tavik/threads/threads.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>
#include <vector>

#include "tavik/threads/parallel_p.h"

namespace tavik_library {

namespace {

std::atomic<unsigned> thread_count{1};
std::atomic<uint64_t> least_elements{detail::default_elements_per_thread};

}  // namespace

namespace tavik {

void set_threads(unsigned count) { thread_count.store(std::max(count, 1u), std::memory_order_relaxed); }

unsigned threads() { return thread_count.load(std::memory_order_relaxed); }

}  // namespace tavik

namespace detail {

uint64_t elements_per_thread() { return least_elements.load(std::memory_order_relaxed); }

void set_elements_per_thread(uint64_t elements) {
    least_elements.store(elements == 0 ? default_elements_per_thread : elements, std::memory_order_relaxed);
}

size_t part_count(size_t units, uint64_t elements) {
    const uint64_t by_size = elements / elements_per_thread();
    const uint64_t parts = std::min<uint64_t>({tavik::threads(), units, by_size});
    return size_t(std::max<uint64_t>(parts, 1));
}

void run_ranges(size_t units, size_t parts, void (*work)(const void* context, size_t begin, size_t end),
                const void* context) {
    std::vector<std::exception_ptr> failures(parts);
    const auto run = [&](size_t part) noexcept {
        try {
            work(context, units * part / parts, units * (part + 1) / parts);
        } catch (...) {
            failures[part] = std::current_exception();
        }
    };
    {
        std::vector<std::thread> workers;
        workers.reserve(parts - 1);
        // Joined on the way out of this block, whatever happened.
        struct Joiner {
            std::vector<std::thread>& threads;
            ~Joiner() {
                for (std::thread& thread : threads) thread.join();
            }
        } joiner{workers};
        for (size_t part = 1; part < parts; ++part) {
            try {
                workers.emplace_back(run, part);
            } catch (...) {
                run(part);
            }
        }
        run(0);
    }
    for (const std::exception_ptr& failure : failures) {
        if (failure) std::rethrow_exception(failure);
    }
}

}  // namespace detail

}  // namespace tavik_library
