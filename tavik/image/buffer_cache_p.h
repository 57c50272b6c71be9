// The last large element buffer freed, kept for the next one of its size.
// Private to the library.
#pragma once

#include <cstddef>

namespace tavik_library::detail {

// Buffers from this size on are what the C library maps for each call and
// unmaps on free, so that every new result of the size is faulted in anew.
constexpr size_t cached_buffer_least_bytes = size_t{4} << 20;

// How a kept buffer is freed, which also tells its element type.
using FreeBuffer = void (*)(void* buffer);

// The kept buffer if it holds exactly `bytes` of the type `free` frees
// (then kept no longer), else null.
void* take_cached_buffer(size_t bytes, FreeBuffer free);
// Keeps `buffer` of `bytes`, freeing the one kept before.
void keep_cached_buffer(void* buffer, size_t bytes, FreeBuffer free);
// The bytes of the buffer kept now, 0 for none.
size_t cached_buffer_bytes();

}  // namespace tavik_library::detail
