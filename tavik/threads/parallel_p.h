// Running the independent lines of one image's operation on several
// threads. Private to the library.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tavik_library::detail {

// Fewer elements than this per thread are not worth a thread of their own.
// Starting a thread, waking it on another core and joining it costs some
// tens of microseconds; 2^19 elements are about half a millisecond of the
// recursive Gaussian or of a linear resize's output, so a thread saves
// several times what it costs, and the game's 256 x 360 x 3 pictures stay
// on the calling thread.
constexpr uint64_t default_elements_per_thread = uint64_t{1} << 19;

// The least number of elements a part is given, default_elements_per_thread
// unless a test set it lower to split small images; 0 restores the default.
uint64_t elements_per_thread();
void set_elements_per_thread(uint64_t elements);

// How many parts an operation over `elements` elements, made of `units`
// independent units of work, is split into: at most tavik::threads(), at
// most `units`, and few enough that each part holds elements_per_thread().
// Never less than 1.
size_t part_count(size_t units, uint64_t elements);

// Calls work(context, begin, end) once for each of some contiguous ranges
// that together cover units 0 to units - 1, on `parts` threads (the calling
// thread and the library's workers, thread_pool_p.h), and returns when all
// are done. Each of those threads takes the next range left (about a
// quarter of a part's share) until none is; a part whose worker cannot be
// started, or has not begun when the calling thread is free, is run by the
// calling thread. An exception thrown by a range is rethrown once every
// range has ended (the one of the earliest range, if several throw).
void run_ranges(size_t units, size_t parts, void (*work)(const void* context, size_t begin, size_t end),
                const void* context);

// work(begin, end) over units 0 to units - 1 in `parts` ranges as above;
// one part is a plain call on this thread.
template <typename Work>
void for_each_range(size_t units, size_t parts, const Work& work) {
    if (parts <= 1) {
        work(size_t{0}, units);
        return;
    }
    run_ranges(
        units, parts,
        [](const void* context, size_t begin, size_t end) { (*static_cast<const Work*>(context))(begin, end); },
        &work);
}

}  // namespace tavik_library::detail
