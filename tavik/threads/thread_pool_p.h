// The library's worker threads, started once and kept for every operation.
// Private to the library.
#pragma once

#include <cstddef>

namespace tavik_library::detail {

// Runs `parts` parts of an operation, part 0 on the calling thread and part
// k on worker k - 1, started the first time it is needed and kept. A part
// whose worker has not begun it by the time the calling thread is free is
// run by the calling thread itself: a worker that the system does not
// schedule (other work on the same cores) delays nothing, so n threads are
// never much slower than one. `run(part)` must not throw.
//
// One operation at a time has the workers; an operation called meanwhile
// from another thread runs all its parts on its own thread.
void run_parts(size_t parts, void (*run)(const void* context, size_t part), const void* context);

// Keeps at most `count` workers, stopping (and joining) the others.
void keep_workers(size_t count);

// For tests: whether the calling thread takes over the parts its workers
// have not begun (the default); off, each part runs on its own worker.
// Off, run_ranges() also gives each part one range of its own.
void set_taking_over_unstarted_parts(bool take_over);
bool taking_over_unstarted_parts();

}  // namespace tavik_library::detail
