// One window of the web backend: a canvas in the page.
//
// The canvas and its DOM events belong to the browser's main thread, which
// plays the window system: its event handlers hand each event to
// receive(), which queues it for the display's window thread (a pthread of
// its own, waiting in next_event()). Every call that touches the canvas is
// run on the main thread, and returns once it has been.
//
// What a page cannot do, handled as on Wayland: the canvas stays where the
// page lays it out (a position given is only recorded), and the pointer is
// never moved: warp_pointer() reports it at the new place and keeps the
// distance to the real pointer as an offset until the pointer leaves.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "tavik/display/platform/event_queue.h"
#include "tavik/display/platform/platform.h"

namespace tavik_library::platform::web {

class WebWindow final : public Window {
public:
    WebWindow() = default;
    ~WebWindow() override;
    WebWindow(const WebWindow&) = delete;
    WebWindow& operator=(const WebWindow&) = delete;

    void create(const WindowSpec& spec) override;
    void begin_event_loop() override;
    bool next_event(Event& event) override;
    void observe_runs(RunObserver observer) override { events_.observe_runs(std::move(observer)); }
    void quit() override;

    void show(bool visible) override;
    Rect outer_rect() override;
    void set_outer_position(int32_t x, int32_t y) override;
    void set_outer_size(uint32_t width, uint32_t height) override;
    void set_caption(const char* caption) override;
    void raise_and_focus() override;
    void set_cursor_visible(bool visible) override;
    void warp_pointer(int32_t x, int32_t y) override;
    void send_set_cursor() override;
    void present(const uint32_t* pixels, uint32_t width, uint32_t height) override;

    /// Main thread: an event of the canvas, in canvas pixels.
    void receive(Event event);

private:
    int id_ = 0;  // the canvas' entry in web_library.js; 0 before create()
    EventQueue events_;

    std::mutex mutex_;  // guards what follows
    int32_t x_ = 0;     // the position last given; the page places the canvas
    int32_t y_ = 0;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    // The pointer as the canvas last saw it, and the offset that
    // warp_pointer() adds to it; inside_ is false once it has left.
    int32_t pointer_x_ = 0;
    int32_t pointer_y_ = 0;
    int64_t offset_x_ = 0;
    int64_t offset_y_ = 0;
    bool inside_ = false;

    std::mutex present_mutex_;
    std::vector<uint32_t> rgba_;  // the frame as the canvas takes it
};

}  // namespace tavik_library::platform::web
