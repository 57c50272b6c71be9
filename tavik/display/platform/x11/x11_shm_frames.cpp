#include "tavik/display/platform/x11/x11_shm_frames_p.h"

#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <sys/socket.h>

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace tavik_library::platform::x11 {

namespace {

// A completion that has not come in this long is late (a server kept from
// running, or one that sends none): the frame goes over the connection, and
// so do the next ones, without waiting, until a completion comes in.
constexpr auto completion_patience = std::chrono::seconds(1);

// Shared memory can only be shared on this machine: a local socket.
bool local_connection(xcb_connection_t* c) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    return getsockname(xcb_get_file_descriptor(c), reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
           address.ss_family == AF_UNIX;
}

// Whether the server keeps pixels of `depth` in 32 bits, as the frames are.
bool pixels_of_32_bits(xcb_connection_t* c, uint8_t depth) {
    xcb_format_iterator_t it = xcb_setup_pixmap_formats_iterator(xcb_get_setup(c));
    for (; it.rem; xcb_format_next(&it)) {
        if (it.data->depth == depth) return it.data->bits_per_pixel == 32;
    }
    return false;
}

void copy_pixels(uint8_t* to, const uint32_t* from, size_t count, bool swap) {
    if (!swap) {
        std::memcpy(to, from, count * 4);
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        const uint32_t p = __builtin_bswap32(from[i]);
        std::memcpy(to + i * 4, &p, 4);
    }
}

}  // namespace

ShmFrames::ShmFrames(xcb_connection_t* connection, uint8_t depth, std::function<void()> wake)
    : c_(connection), depth_(depth), wake_(std::move(wake)) {
    // Asked now, answered by the time the first frame needs it.
    xcb_prefetch_extension_data(c_, &xcb_shm_id);
}

ShmFrames::~ShmFrames() { detach_all(); }

bool ShmFrames::in_use() {
    std::lock_guard<std::mutex> lock(mutex_);
    return state_ == State::usable;
}

int ShmFrames::segment_id(int i) {
    std::lock_guard<std::mutex> lock(mutex_);
    return segments_[i].id;
}

namespace {

#if defined(__SANITIZE_THREAD__)
// ThreadSanitizer does not see shmat() or shmdt(): an address range another
// display's window thread wrote through a segment since detached would keep
// those writes, and the first write to a new segment there would look like
// a race. Under it the segment is attached over a fresh mapping, which
// ThreadSanitizer does see, and which clears what it remembers of the range.
void* attach_segment(int id, size_t bytes) {
    void* fresh = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (fresh == MAP_FAILED) return reinterpret_cast<void*>(-1);
    void* memory = shmat(id, fresh, SHM_REMAP);
    if (memory == reinterpret_cast<void*>(-1)) munmap(fresh, bytes);
    return memory;
}
#else
void* attach_segment(int id, size_t) { return shmat(id, nullptr, 0); }
#endif

}  // namespace

bool ShmFrames::attach(Segment& segment, size_t bytes) {
    segment.id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (segment.id < 0) return false;
    void* memory = attach_segment(segment.id, bytes);
    if (memory == reinterpret_cast<void*>(-1)) {
        shmctl(segment.id, IPC_RMID, nullptr);
        segment.id = -1;
        return false;
    }
    segment.memory = static_cast<uint8_t*>(memory);
    segment.seg = xcb_generate_id(c_);
    xcb_generic_error_t* error = xcb_request_check(c_, xcb_shm_attach_checked(c_, segment.seg, segment.id, 1));
    // Attached by both or refused: either way no other process needs to find
    // it any more, and it goes once both have detached.
    shmctl(segment.id, IPC_RMID, nullptr);
    const bool attached = !error && !xcb_connection_has_error(c_);
    std::free(error);
    if (!attached) {
        shmdt(segment.memory);
        segment = Segment{};
    }
    return attached;
}

void ShmFrames::detach(Segment& segment) {
    if (!segment.memory) return;
    // The server reads the requests in order: puts sent before the detach
    // still read the segment, from its own attachment.
    if (!xcb_connection_has_error(c_)) xcb_shm_detach(c_, segment.seg);
    shmdt(segment.memory);
    segment = Segment{};
}

void ShmFrames::detach_all() {
    for (Segment& segment : segments_) detach(segment);
    width_ = height_ = 0;
}

bool ShmFrames::shares_memory(Segment& segment, xcb_drawable_t drawable, xcb_gcontext_t gc) {
    // Two pixels no server holds by chance, put from the segment into a
    // pixmap and read back over the connection.
    const uint32_t marks[2] = {0x00a5c3e1, 0x001e3c5a};
    std::memcpy(segment.memory, marks, sizeof marks);
    const xcb_pixmap_t pixmap = xcb_generate_id(c_);
    xcb_create_pixmap(c_, depth_, pixmap, drawable, 2, 1);
    xcb_shm_put_image(c_, pixmap, gc, 2, 1, 0, 0, 2, 1, 0, 0, depth_, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, segment.seg, 0);
    xcb_get_image_reply_t* reply =
        xcb_get_image_reply(c_, xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, 0, 0, 2, 1, 0x00FFFFFF), nullptr);
    xcb_free_pixmap(c_, pixmap);
    bool same = false;
    if (reply && xcb_get_image_data_length(reply) >= 8) {
        uint32_t got[2];
        std::memcpy(got, xcb_get_image_data(reply), sizeof got);
        same = (got[0] & 0xFFFFFF) == marks[0] && (got[1] & 0xFFFFFF) == marks[1];
    }
    std::free(reply);
    return same;
}

bool ShmFrames::decide(xcb_drawable_t drawable, xcb_gcontext_t gc) {
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c_, &xcb_shm_id);
    if (!extension || !extension->present || !local_connection(c_) || !pixels_of_32_bits(c_, depth_)) return false;
    completion_event_.store(static_cast<uint8_t>(extension->first_event + XCB_SHM_COMPLETION));
    Segment probe;
    if (!attach(probe, 8)) return false;
    const bool shared = shares_memory(probe, drawable, gc);
    detach(probe);
    return shared;
}

bool ShmFrames::system_refuses_segments() {
    // One page, asked of the system alone: when even that fails, its
    // limits are reached for now, which says nothing about the server.
    const int id = shmget(IPC_PRIVATE, 4096, IPC_CREAT | 0600);
    if (id < 0) return true;
    shmctl(id, IPC_RMID, nullptr);
    return false;
}

bool ShmFrames::present(xcb_drawable_t drawable, xcb_gcontext_t gc, const uint32_t* pixels, uint32_t width,
                        uint32_t height, bool swap, bool may_wait) {
    std::unique_lock<std::mutex> presenting(present_mutex_, std::defer_lock);
    // The window thread never waits here for a present that may be waiting
    // for it.
    if (may_wait) {
        presenting.lock();
    } else if (!presenting.try_lock()) {
        return false;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    if (state_ == State::undecided) {
        lock.unlock();
        const bool usable = decide(drawable, gc);
        const bool undecided = !usable && system_refuses_segments();
        lock.lock();
        // Out of segments for now: asked again with the next frame.
        if (undecided) return false;
        state_ = usable ? State::usable : State::unusable;
    }
    if (state_ != State::usable || lost_) return false;

    if (width != width_ || height != height_) {
        // Segments the size of the frame: a window that grows or shrinks,
        // or a new scale, takes new ones. (The lock is held through the
        // round trips: the window thread only waits for it to handle a
        // completion, and the server answers without it.)
        detach_all();
        width_ = width;
        height_ = height;
        bool attached = true;
        for (Segment& segment : segments_) attached = attached && attach(segment, size_t{width} * height * 4);
        if (!attached) {
            // Too large for the system's limits, say: this size goes over
            // the connection.
            for (Segment& segment : segments_) detach(segment);
        }
    }
    Segment& segment = segments_[next_];
    if (!segment.memory) return false;

    // The server may still read the segment from the frame before last.
    const auto give_up = std::chrono::steady_clock::now() + completion_patience;
    while (segment.busy && !lost_) {
        if (!may_wait || late_) return false;
        if (completed_.wait_until(lock, std::min(give_up, std::chrono::steady_clock::now() +
                                                              std::chrono::milliseconds(50))) ==
            std::cv_status::timeout) {
            if (xcb_connection_has_error(c_)) return false;
            if (std::chrono::steady_clock::now() >= give_up) {
                late_ = true;
                return false;
            }
            // XCB may hold the completion in its queue, read by a call of
            // this thread's: the window thread is to look there.
            wake_();
        }
    }
    if (lost_) return false;
    segment.busy = true;
    next_ = (next_ + 1) % count;
    lock.unlock();

    copy_pixels(segment.memory, pixels, size_t{width} * height, swap);
    xcb_shm_put_image(c_, drawable, gc, static_cast<uint16_t>(width), static_cast<uint16_t>(height), 0, 0,
                      static_cast<uint16_t>(width), static_cast<uint16_t>(height), 0, 0, depth_,
                      XCB_IMAGE_FORMAT_Z_PIXMAP, 1, segment.seg, 0);
    return true;
}

bool ShmFrames::handle(const xcb_generic_event_t* event) {
    const uint8_t completion_event = completion_event_.load(std::memory_order_relaxed);
    if (completion_event == 0 || (event->response_type & ~0x80) != completion_event) return false;
    const auto* completion = reinterpret_cast<const xcb_shm_completion_event_t*>(event);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (Segment& segment : segments_) {
            if (segment.memory && segment.seg == completion->shmseg) segment.busy = false;
        }
        late_ = false;
    }
    completed_.notify_all();
    return true;
}

void ShmFrames::no_more_completions() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        lost_ = true;
    }
    completed_.notify_all();
}

}  // namespace tavik_library::platform::x11
