// The two shared-memory frames a window presents from.
#pragma once

#include <wayland-client.h>

#include <cstddef>
#include <cstdint>

namespace tavik_library::platform::wayland {

// Two XRGB8888 buffers of width x height pixels in one shared mapping. The
// compositor reads a buffer from its commit until it releases it; the other
// one takes the next frame meanwhile, so no frame is written while shown.
class ShmFrames {
public:
    static constexpr int count = 2;

    ShmFrames() = default;
    ~ShmFrames() { release(); }
    ShmFrames(const ShmFrames&) = delete;
    ShmFrames& operator=(const ShmFrames&) = delete;

    // New buffers, all black; false (and none) when the memory cannot be had.
    bool allocate(wl_shm* shm, uint32_t width, uint32_t height, const wl_buffer_listener* listener, void* data);
    void release();

    bool empty() const { return map_ == nullptr; }
    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }
    wl_buffer* buffer(int i) const { return buffers_[i]; }
    uint32_t* pixels(int i) const { return pixels_[i]; }
    // Which frame a buffer is, -1 for none of these.
    int index_of(const wl_buffer* buffer) const;

private:
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    void* map_ = nullptr;
    size_t map_bytes_ = 0;
    wl_buffer* buffers_[count] = {};
    uint32_t* pixels_[count] = {};
};

}  // namespace tavik_library::platform::wayland
