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
#include <cstdint>

#include "tavik/display/platform/event_queue.h"
#include "tavik/display/platform/platform.h"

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

    HWND handle() const { return hwnd_; }

private:
    static LRESULT CALLBACK window_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT handle_message(UINT message, WPARAM wparam, LPARAM lparam);
    void queue(const Event& event);
    // Handles the window's next message when it makes an event of `kind`;
    // whether it did.
    bool handle_next_message_of(EventKind kind);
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

    EventQueue events_;
    uint32_t high_surrogate_ = 0;  // of a character WM_CHAR sends in two halves; window thread only
    bool wake_posted_ = false;  // a wake-up message is on its way to GetMessageW; window thread only
    bool lost_ = false;         // destroyed by someone else, the loop ends; window thread only

    // ShowCursor keeps a count per thread; the window keeps it at 0 (shown)
    // or -1 (hidden), on the window thread, so visibility is a plain flag.
    std::atomic<bool> cursor_wanted_{true};
    bool cursor_hidden_ = false;
};

}  // namespace tavik_library::platform::win32
