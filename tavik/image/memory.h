// The memory the library keeps between calls.
//
// The element buffer of the last image of 4 MiB or more to be freed is kept
// (one buffer, whichever type) and given to the next image of exactly its
// size and element type. A program that makes one large result after
// another, such as a resize or an erosion of each frame, then writes into
// memory already mapped instead of having the system map and fault in each
// new result anew, which can cost more than the operation itself. So a
// program keeps, after a call, at most the one freed buffer more than it
// uses; tavik::release_memory() gives it back.
#pragma once

namespace tavik_library::tavik {

/// Frees the large image buffer the library keeps for reuse, if any (see
/// above); the next image is allocated afresh. Safe from any thread.
void release_memory();

}  // namespace tavik_library::tavik
