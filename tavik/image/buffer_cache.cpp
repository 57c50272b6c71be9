// One slot, under a mutex. A buffer is handed out only for the very size
// and type it was made for, so nothing ever reads or writes past its end.
#include "tavik/image/buffer_cache_p.h"

#include <mutex>

#include "tavik/image/memory.h"

namespace tavik_library {

namespace {

struct Slot {
    std::mutex mutex;
    void* buffer = nullptr;
    size_t bytes = 0;
    detail::FreeBuffer free = nullptr;

    // Empties the slot; the buffer it held is the caller's to free.
    void* take(size_t& taken_bytes, detail::FreeBuffer& taken_free) {
        void* held = buffer;
        taken_bytes = bytes;
        taken_free = free;
        buffer = nullptr;
        bytes = 0;
        free = nullptr;
        return held;
    }
    ~Slot() {
        if (buffer) free(buffer);
    }
};

Slot& slot() {
    static Slot kept;
    return kept;
}

}  // namespace

namespace detail {

void* take_cached_buffer(size_t bytes, FreeBuffer free) {
    Slot& s = slot();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.buffer || s.bytes != bytes || s.free != free) return nullptr;
    size_t taken_bytes;
    FreeBuffer taken_free;
    return s.take(taken_bytes, taken_free);
}

void keep_cached_buffer(void* buffer, size_t bytes, FreeBuffer free) {
    Slot& s = slot();
    void* before;
    FreeBuffer free_before;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        size_t bytes_before;
        before = s.take(bytes_before, free_before);
        s.buffer = buffer;
        s.bytes = bytes;
        s.free = free;
    }
    if (before) free_before(before);
}

size_t cached_buffer_bytes() {
    Slot& s = slot();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.bytes;
}

}  // namespace detail

namespace tavik {

void release_memory() {
    Slot& s = slot();
    void* held;
    detail::FreeBuffer free;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        size_t bytes;
        held = s.take(bytes, free);
    }
    if (held) free(held);
}

}  // namespace tavik

}  // namespace tavik_library
