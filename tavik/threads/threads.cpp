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

// The ranges are cut finer than the parts, and each part's thread takes the
// next range left until none is: a thread that the system leaves waiting
// (other work on the same cores) holds up one small range, not a part.
void run_ranges(size_t units, size_t parts, void (*work)(const void* context, size_t begin, size_t end),
                const void* context) {
    constexpr size_t ranges_per_part = 4;
    const bool shared_out = taking_over_unstarted_parts();
    const size_t count = shared_out ? std::min(units, parts * ranges_per_part) : parts;
    std::vector<std::exception_ptr> failures(count);
    struct Ranges {
        size_t units, count;
        bool shared_out;
        void (*work)(const void*, size_t, size_t);
        const void* context;
        std::vector<std::exception_ptr>& failures;
        std::atomic<size_t> next{0};

        void run(size_t range) {
            try {
                work(context, units * range / count, units * (range + 1) / count);
            } catch (...) {
                failures[range] = std::current_exception();
            }
        }
    } ranges{units, count, shared_out, work, context, failures};
    run_parts(
        parts,
        [](const void* data, size_t part) {
            Ranges& r = *const_cast<Ranges*>(static_cast<const Ranges*>(data));
            if (!r.shared_out) {
                r.run(part);
                return;
            }
            for (size_t range; (range = r.next.fetch_add(1)) < r.count;) r.run(range);
        },
        &ranges);
    for (const std::exception_ptr& failure : failures) {
        if (failure) std::rethrow_exception(failure);
    }
}

}  // namespace detail

}  // namespace tavik_library
