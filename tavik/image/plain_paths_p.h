// A switch that sets the library's fast paths aside for their plain forms:
// the vector code chosen by processor, the cached and specialised loops, the
// lookup tables. Both give the same bytes; the switch lets a test compare
// the two on one machine. Off unless a test turns it on. Private to the
// library.
#pragma once

namespace tavik_library::detail {

// Whether the plain forms are taken wherever a fast path would be.
bool plain_paths_only();
void set_plain_paths_only(bool plain);

}  // namespace tavik_library::detail
