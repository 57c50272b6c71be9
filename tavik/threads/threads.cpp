// The process-wide thread count and the runner of an operation's parts.
#include "tavik/threads/threads.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <vector>

#include "tavik/threads/parallel_p.h"
#include "tavik/threads/thread_pool_p.h"

namespace tavik_library {

namespace {

std::atomic<unsigned> thread_count{1};
std::atomic<uint64_t> least_elements{detail::default_elements_per_thread};

}  // namespace

namespace tavik {

void set_threads(unsigned count) {
    count = std::max(count, 1u);
    thread_count.store(count, std::memory_order_relaxed);
    // Workers beyond the new count end now; new ones start when an
    // operation first needs them.
    detail::keep_workers(count - 1);
}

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
    struct Ranges {
        size_t units, parts;
        void (*work)(const void*, size_t, size_t);
        const void* context;
        std::vector<std::exception_ptr>& failures;
    } ranges{units, parts, work, context, failures};
    run_parts(
        parts,
        [](const void* data, size_t part) {
            const Ranges& r = *static_cast<const Ranges*>(data);
            try {
                r.work(r.context, r.units * part / r.parts, r.units * (part + 1) / r.parts);
            } catch (...) {
                r.failures[part] = std::current_exception();
            }
        },
        &ranges);
    for (const std::exception_ptr& failure : failures) {
        if (failure) std::rethrow_exception(failure);
    }
}

}  // namespace detail

}  // namespace tavik_library
