// Which allocations fail in the replay programs, whose operator new is the
// tests' replaced one (tests/support/replaced_new.h): any single allocation
// above a limit is a finding (no request of the library programs may lead to
// one, and none may be made at a wrapped size), and, when armed, every
// sixteenth allocation made inside a library call fails with std::bad_alloc.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tavik_fuzz::allocation_guard {

constexpr size_t largest_allocation = size_t{1} << 30;

// Makes allocation number `phase`, `phase` + 16, `phase` + 32, ... inside
// library calls fail, counted from this call on; `enabled` false turns the
// failures off.
void fail_every_sixteenth(bool enabled, uint32_t phase = 0);

// Marks the start (true) and end (false) of a library call: the harness's
// own allocations around the calls never fail.
void library_call(bool inside);

// Allocations made and failed on purpose since the last arming.
uint64_t allocations();
uint64_t failures();

}  // namespace tavik_fuzz::allocation_guard
