/*
 * Decides for each allocation whether it has to fail: oversized requests abort the program,
 * requests made while failures are off or outside a library call pass uncounted, and the rest are
 * numbered so that one in sixteen fails.
 */
#include "tests/fuzz/program/allocation_guard.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "tests/support/replaced_new.h"

namespace tavik_fuzz::allocation_guard {
namespace {

std::atomic<bool> failing{false};
std::atomic<uint64_t> counter{0};
std::atomic<uint64_t> failed{0};
std::atomic<uint32_t> failing_phase{0};
std::atomic<int> call_depth{0};

}  // namespace

void fail_every_sixteenth(bool enabled, uint32_t phase) {
    counter = 0;
    failed = 0;
    failing_phase = phase % 16;
    // Armed last, once the counters are back at zero and the new phase is stored.
    failing = enabled;
}

void library_call(bool inside) { call_depth.fetch_add(inside ? 1 : -1, std::memory_order_relaxed); }

uint64_t allocations() { return counter; }
uint64_t failures() { return failed; }

}  // namespace tavik_fuzz::allocation_guard

bool tavik_test::allocation_fails(size_t size) {
    using namespace tavik_fuzz::allocation_guard;
    if (size > largest_allocation) {
        std::fprintf(stderr, "\ntavik fuzz finding: an allocation of %zu bytes\n", size);
        std::abort();
    }
    if (!failing.load(std::memory_order_relaxed) || call_depth.load(std::memory_order_relaxed) <= 0) return false;
    const uint64_t n = counter.fetch_add(1, std::memory_order_relaxed);
    // With phase 3, requests 3, 19 and 35 fail.
    if (n % 16 != failing_phase.load(std::memory_order_relaxed)) return false;
    failed.fetch_add(1, std::memory_order_relaxed);
    return true;
}
