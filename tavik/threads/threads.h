// How many threads the library may use for the work of one image.
//
// By default every operation runs on the thread that calls it. A program
// that allows more threads has the recursive Gaussian (deriche along any
// axis, and so blur), get_erosion and every mode of get_resize and resize
// split the lines of a large image among that many threads; an image of up
// to about half a million elements per thread is split among fewer threads,
// or stays on the calling one, where starting threads would cost more than
// they save. The threads are started once, when an operation first needs
// them, and kept for the next ones, asleep in between; every call returns
// only once its parts are all done, so the image is never touched after
// that. set_threads() with a smaller count ends the threads beyond it, and
// they end at the process's exit. A process made by fork() starts threads
// of its own when it needs them. An operation that finds the threads busy
// with another one (called at the same time from another thread) runs on
// its calling thread alone. Each element is
// computed by the same arithmetic on whichever thread it falls to: the
// results are identical, byte for byte, for any count.
#pragma once

/// \file
/// How many threads the library may use for the work of one image.

namespace tavik_library::tavik {

/// Lets the library use up to `count` threads for one operation on a large
/// image, the calling thread among them; 0 and 1 mean the calling thread
/// alone (the default). The setting holds for the whole process and for
/// every thread that calls the library; it may be changed at any time, and
/// an operation already running keeps the count it started with.
void set_threads(unsigned count);

/// The number of threads set by set_threads(): 1 when it was 0 or never set.
unsigned threads();

}  // namespace tavik_library::tavik
