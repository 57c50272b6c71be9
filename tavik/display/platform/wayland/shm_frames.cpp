// Shared-memory frames: one anonymous file, mapped once, cut in two buffers.
#include "tavik/display/platform/wayland/shm_frames_p.h"

#include <sys/mman.h>
#include <unistd.h>

#include <limits>

namespace tavik_library::platform::wayland {

// Lays out one memory file as equal frames end to end and wraps each in a wl_buffer. The old
// frames go first, so a failure leaves none, and the members describing the mapping are set only
// at the end. At 100 x 50 the stride is 400 bytes, a frame 20000, the pool 40000, and the second
// frame starts at byte 20000.
bool ShmFrames::allocate(wl_shm* shm, uint32_t width, uint32_t height, const wl_buffer_listener* listener,
                         void* data) {
    release();
    const size_t stride = size_t{width} * 4;
    // With a 64-bit size_t this product may wrap for a huge width, but the stride test below
    // refuses such widths before the total is looked at.
    const size_t frame_bytes = stride * height;
    // The pool's size and the offsets travel as 32-bit signed values.
    if (width == 0 || height == 0 || stride > size_t{std::numeric_limits<int32_t>::max()} ||
        frame_bytes * count > size_t{std::numeric_limits<int32_t>::max()}) {
        return false;
    }
    const int fd = memfd_create("tavik-frames", MFD_CLOEXEC);
    if (fd < 0) return false;
    // Growing the file fills it with zeros, which is what makes new frames black.
    if (ftruncate(fd, static_cast<off_t>(frame_bytes * count)) != 0) {
        close(fd);
        return false;
    }
    void* map = mmap(nullptr, frame_bytes * count, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED) {
        close(fd);
        return false;
    }
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<int32_t>(frame_bytes * count));
    for (int i = 0; i < count; ++i) {
        buffers_[i] = wl_shm_pool_create_buffer(pool, static_cast<int32_t>(frame_bytes * i),
                                                static_cast<int32_t>(width), static_cast<int32_t>(height),
                                                static_cast<int32_t>(stride), WL_SHM_FORMAT_XRGB8888);
        wl_buffer_add_listener(buffers_[i], listener, data);
        pixels_[i] = reinterpret_cast<uint32_t*>(static_cast<unsigned char*>(map) + frame_bytes * i);
    }
    // The buffers keep the pool's memory; the compositor has its own mapping.
    wl_shm_pool_destroy(pool);
    // libwayland duplicated the descriptor when the request was made, and the mapping does not
    // need it.
    close(fd);
    map_ = map;
    map_bytes_ = frame_bytes * count;
    width_ = width;
    height_ = height;
    return true;
}

// Clears every member it frees, so a second call, or the destructor after it, finds nothing to do.
// Pointers from pixels() are invalid afterwards.
void ShmFrames::release() {
    for (int i = 0; i < count; ++i) {
        if (buffers_[i]) wl_buffer_destroy(buffers_[i]);
        buffers_[i] = nullptr;
        pixels_[i] = nullptr;
    }
    if (map_) munmap(map_, map_bytes_);
    map_ = nullptr;
    map_bytes_ = 0;
    width_ = height_ = 0;
}

int ShmFrames::index_of(const wl_buffer* buffer) const {
    for (int i = 0; i < count; ++i) {
        if (buffers_[i] == buffer) return i;
    }
    return -1;
}

}  // namespace tavik_library::platform::wayland
