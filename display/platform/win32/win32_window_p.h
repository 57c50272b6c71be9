// One window of the win32 backend.
//
// The window is created on its display's window thread, which owns it: the
// window procedure runs there, inside the message loop of next_event(), and
// turns each message the display cares about into an Event queued for the
// display. Calls from the program's thread that make Windows send the window
// messages (SetWindowPos, ShowWindow, the cursor query) return once the
// display has handled the events they caused.
#pragma once

#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

#include "display/platform/platform.h"

namespace tavik_library::platform::win32 {

class Win32Window final : public Window {
public:
    Win32Window() = default;
    ~Win32Window() override;
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    void create(const WindowSpec& spec) override;
    void begin_event_loop() override;
    bool next_event(Event& event) override;
    void drop_pending(Event& event) override;
    void observe_runs(RunObserver observer) override { observer_ = std::move(observer); }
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

    HWND handle() const { return hwnd_; }

private:
    static LRESULT CALLBACK window_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT handle_message(UINT message, WPARAM wparam, LPARAM lparam);
    void queue(const Event& event);
    // After a call that made Windows send the window messages: waits until
    // the display has handled every event queued so far.
    void wait_until_handled();
    bool on_window_thread() const { return GetCurrentThreadId() == thread_id_; }
    void apply_cursor_visibility();
    void destroy();

    HWND hwnd_ = nullptr;
    DWORD thread_id_ = 0;
    CLIENTCREATESTRUCT client_create_{};
    LONG_PTR class_procedure_ = 0;  // the MDI client's, replaced while the loop runs

    // Events for the display, in order; touched on the window thread only.
    std::deque<Event> events_;
    RunObserver observer_;  // sees each key press and release, size and motion
    bool wake_posted_ = false;  // a wake-up message is on its way to GetMessageW

    // Progress of the display through the events, for wait_until_handled().
    std::mutex progress_mutex_;
    std::condition_variable progress_;
    uint64_t queued_ = 0;
    uint64_t handled_ = 0;
    bool taken_ = false;    // an event has been handed out and not yet handled
    bool looping_ = false;  // the window thread runs the message loop
    std::atomic<bool> quit_{false};

    // ShowCursor keeps a count per thread; the window keeps it at 0 (shown)
    // or -1 (hidden), on the window thread, so visibility is a plain flag.
    std::atomic<bool> cursor_wanted_{true};
    bool cursor_hidden_ = false;
};

}  // namespace tavik_library::platform::win32
