// Presenting a window's frames through shared memory (MIT-SHM).
#pragma once

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>

namespace tavik_library::platform::x11 {

// Two System V shared-memory segments the size of the last frame, each
// attached by the X server. A frame is copied into a segment the server has
// finished reading and put from there; the put asks for a completion event,
// which the window thread hands back through handle(), so the program never
// waits for a round trip per frame and never writes a segment while the
// server may still be reading it.
//
// Every segment is marked for removal as soon as it is attached on both
// sides: the system then frees it once the last of the two processes
// detaches or ends, however either of them ends.
//
// The server may be unable to share memory with this process: on another
// machine (the connection is not a local socket), without the extension, in
// another IPC namespace, or refusing the attach. Each is found out once, on
// the first frame, and present() then returns false for good: the caller
// puts the frame over the connection instead. (A system out of segments
// for the moment decides nothing: the next frame asks again.)
class ShmFrames {
public:
    static constexpr int count = 2;

    // `depth`: the screen's depth. `wake` wakes the window thread, to look
    // at what XCB has already read while a present waits for it.
    ShmFrames(xcb_connection_t* connection, uint8_t depth, std::function<void()> wake);
    ~ShmFrames();
    ShmFrames(const ShmFrames&) = delete;
    ShmFrames& operator=(const ShmFrames&) = delete;

    // Puts width x height 0x00RRGGBB pixels at the drawable's origin, byte
    // swapped when `swap`; false when the frame was not put (no shared
    // memory, or none free in time: `may_wait` false, the connection lost).
    // Waiting for a free segment needs the window thread to read the
    // completions: `may_wait` only where it runs and the caller is not it.
    bool present(xcb_drawable_t drawable, xcb_gcontext_t gc, const uint32_t* pixels, uint32_t width,
                 uint32_t height, bool swap, bool may_wait);

    // The window thread's share: true when `event` was a completion of ours.
    bool handle(const xcb_generic_event_t* event);
    // The connection is gone or the window thread has ended: no completion
    // will be handled, waiting presents return and later ones fail.
    void no_more_completions();

    // Whether the frames go through shared memory (decided on the first one).
    bool in_use();
    // The attached segments' ids (for tests).
    int segment_id(int i);

private:
    struct Segment {
        int id = -1;
        xcb_shm_seg_t seg = 0;
        uint8_t* memory = nullptr;
        bool busy = false;  // put, its completion not yet in
    };

    // The first frame: whether the server offers the extension and shares
    // memory with this process.
    bool decide(xcb_drawable_t drawable, xcb_gcontext_t gc);
    static bool system_refuses_segments();
    bool attach(Segment& segment, size_t bytes);
    void detach(Segment& segment);
    void detach_all();
    // Whether the server sees what this process writes into `segment`.
    bool shares_memory(Segment& segment, xcb_drawable_t drawable, xcb_gcontext_t gc);

    xcb_connection_t* c_;
    uint8_t depth_;
    std::function<void()> wake_;
    // The extension's completion event, once known; read by the window thread.
    std::atomic<uint8_t> completion_event_{0};

    // Held through a whole present: one frame at a time uses the segments
    // (the window thread paints too), and only a present resizes them.
    std::mutex present_mutex_;
    std::mutex mutex_;  // guards what follows
    std::condition_variable completed_;
    enum class State { undecided, usable, unusable } state_ = State::undecided;
    bool lost_ = false;
    bool late_ = false;  // a completion waited for in vain; none has come since
    Segment segments_[count];
    uint32_t width_ = 0, height_ = 0;
    int next_ = 0;
};

}  // namespace tavik_library::platform::x11
