#include "tests/fuzz/program/allocation_guard.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace tavik_fuzz::allocation_guard {
namespace {

std::atomic<bool> failing{false};
std::atomic<uint64_t> counter{0};
std::atomic<uint64_t> failed{0};
std::atomic<uint32_t> failing_phase{0};
std::atomic<int> call_depth{0};

void* allocate(size_t size) {
    if (size > largest_allocation) {
        std::fprintf(stderr, "\ntavik fuzz finding: an allocation of %zu bytes\n", size);
        std::abort();
    }
    if (failing.load(std::memory_order_relaxed) && call_depth.load(std::memory_order_relaxed) > 0) {
        const uint64_t n = counter.fetch_add(1, std::memory_order_relaxed);
        if (n % 16 == failing_phase.load(std::memory_order_relaxed)) {
            failed.fetch_add(1, std::memory_order_relaxed);
            throw std::bad_alloc();
        }
    }
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

}  // namespace

void fail_every_sixteenth(bool enabled, uint32_t phase) {
    counter = 0;
    failed = 0;
    failing_phase = phase % 16;
    failing = enabled;
}

void library_call(bool inside) { call_depth.fetch_add(inside ? 1 : -1, std::memory_order_relaxed); }

uint64_t allocations() { return counter; }
uint64_t failures() { return failed; }

}  // namespace tavik_fuzz::allocation_guard

void* operator new(size_t size) { return tavik_fuzz::allocation_guard::allocate(size); }
void* operator new[](size_t size) { return tavik_fuzz::allocation_guard::allocate(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    try {
        return tavik_fuzz::allocation_guard::allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, size_t) noexcept { std::free(block); }
void operator delete[](void* block, size_t) noexcept { std::free(block); }
