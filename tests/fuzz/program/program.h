// A fuzz input read as a program of library operations.
//
// The program works on a few images of each pixel type and two image lists,
// and calls the library on them with the arguments the input gives: sizes,
// coordinates, opacities, radii, sigmas, masks, text, fonts. Its own limits
// keep every request small or so large that the library must refuse it, so
// that a finding is always the library's fault:
//   - accepted outcomes: the call returns, or throws one of the library's
//     exceptions with a well-formed message, or throws std::bad_alloc for a
//     request that cannot be represented;
//   - findings: any other exception, an image or list left in an impossible
//     state, a refused request that was accepted anyway (and anything the
//     sanitizers report). A finding prints what happened and aborts.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tavik_fuzz {

struct Options {
    // Set when allocations are made to fail on purpose: std::bad_alloc is then
    // an accepted outcome of every operation.
    bool allocations_may_fail = false;
    // Called with true before each library call and with false after it, so
    // that failures can be confined to the library's own allocations (the
    // program's bookkeeping must not fail in its place).
    void (*library_call)(bool inside) = nullptr;
};

void run_program(const uint8_t* data, size_t size, const Options& options = {});

}  // namespace tavik_fuzz
