#include "tavik/display/platform/win32/win32_window_p.h"

#include "tavik/display/platform/clamp_p.h"
#include "tavik/display/platform/win32/win32.h"

namespace tavik_library::platform::win32 {

namespace {

// Private messages of the window: one makes GetMessageW return when the
// window procedure has queued an event while handling a sent message (which
// GetMessageW handles without returning); the other applies the cursor
// visibility on the window's own thread.
constexpr UINT wake_message = WM_APP + 0x100;
constexpr UINT cursor_message = WM_APP + 0x101;

// The modifier keys held as the thread's input reached this message.
uint32_t held_modifiers() {
    uint32_t bits = 0;
    if (GetKeyState(VK_SHIFT) < 0) bits |= modifier_shift;
    if (GetKeyState(VK_CONTROL) < 0) bits |= modifier_control;
    if (GetKeyState(VK_MENU) < 0) bits |= modifier_alt;
    return bits;
}

Event make_event(EventKind kind) {
    Event event;
    event.kind = kind;
    event.modifiers = held_modifiers();
    return event;
}

Event button_event(EventKind kind, uint32_t button) {
    Event event = make_event(kind);
    event.code = button;
    return event;
}

}  // namespace

Win32Window::~Win32Window() {
    // A window can only be destroyed by its own thread; the window thread
    // destroys its window when it leaves the loop, and Windows destroys the
    // windows of a thread that has ended.
    if (hwnd_ && IsWindow(hwnd_) && GetWindowThreadProcessId(hwnd_, nullptr) == GetCurrentThreadId())
        destroy();
}

void Win32Window::create(const WindowSpec& spec) {
    thread_id_ = GetCurrentThreadId();
    if (spec.client_create) {
        client_create_.hWindowMenu = static_cast<HMENU>(spec.client_create->window_menu);
        client_create_.idFirstChild = spec.client_create->first_child;
    }
    DWORD style = spec.framed ? WS_OVERLAPPEDWINDOW : WS_POPUP;
    if (spec.visible) style |= WS_VISIBLE;
    int x = spec.x;
    int y = spec.y;
    if (spec.framed && spec.default_position) x = y = CW_USEDEFAULT;
    // The predefined MDI-client class: the display registers no class of its
    // own. Its procedure reads the CLIENTCREATESTRUCT while the window is
    // created; begin_event_loop() replaces it.
    hwnd_ = CreateWindowExA(0, "MDICLIENT", spec.caption ? spec.caption : " ", style, x, y,
                            static_cast<int>(spec.outer_width), static_cast<int>(spec.outer_height),
                            nullptr, nullptr, nullptr, &client_create_);
}

void Win32Window::begin_event_loop() {
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    class_procedure_ =
        SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Win32Window::window_procedure));
    events_.begin();
}

LRESULT CALLBACK Win32Window::window_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self) return DefWindowProcW(hwnd, message, wparam, lparam);
    return self->handle_message(message, wparam, lparam);
}

LRESULT Win32Window::handle_message(UINT message, WPARAM wparam, LPARAM lparam) {
    Event event;
    switch (message) {
    case WM_MOVE:
        event = make_event(EventKind::move);
        event.x = static_cast<int16_t>(LOWORD(lparam));
        event.y = static_cast<int16_t>(HIWORD(lparam));
        queue(event);
        break;
    case WM_SIZE:
        event = make_event(EventKind::size);
        event.width = LOWORD(lparam);
        event.height = HIWORD(lparam);
        queue(event);
        break;
    case WM_PAINT:
        queue(make_event(EventKind::paint));
        break;  // DefWindowProcW validates the window.
    case WM_CLOSE:
        // Closing hides the window (the display's answer); it is never
        // destroyed by the user.
        queue(make_event(EventKind::close));
        return 0;
    case WM_DESTROY:
        // destroy() detaches the window from this procedure first, so a
        // destruction seen here was not ours: the window is lost, and the
        // loop ends once the display has seen why.
        event = make_event(EventKind::close);
        event.code = close_lost;
        queue(event);
        lost_ = true;
        break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        event = make_event(EventKind::key_down);
        event.code = static_cast<uint32_t>(wparam);
        // Bit 30: the key was down before this message, so it repeats.
        event.repeat = (static_cast<uint64_t>(lparam) >> 30 & 1) != 0;
        queue(event);
        break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        event = make_event(EventKind::key_up);
        event.code = static_cast<uint32_t>(wparam);
        queue(event);
        break;
    case WM_CHAR: {
        // UTF-16: a character past U+FFFF comes as two messages, its high
        // surrogate first.
        const uint32_t unit = static_cast<uint32_t>(wparam) & 0xFFFF;
        if (unit >= 0xD800 && unit < 0xDC00) {
            high_surrogate_ = unit;
            return 0;
        }
        uint32_t character = unit;
        if (unit >= 0xDC00 && unit < 0xE000) {
            if (high_surrogate_ == 0) return 0;
            character = 0x10000 + ((high_surrogate_ - 0xD800) << 10) + (unit - 0xDC00);
        }
        high_surrogate_ = 0;
        event = make_event(EventKind::text);
        event.code = character;
        queue(event);
        return 0;
    }
    case WM_MOUSEMOVE:
        // Unsigned, as Windows packs them: a position left of or above the
        // client area, met while the mouse is captured, lies past its size.
        event = make_event(EventKind::mouse_move);
        event.x = LOWORD(lparam);
        event.y = HIWORD(lparam);
        queue(event);
        break;
    case WM_LBUTTONDOWN: queue(button_event(EventKind::button_down, 1)); break;
    case WM_RBUTTONDOWN: queue(button_event(EventKind::button_down, 2)); break;
    case WM_MBUTTONDOWN: queue(button_event(EventKind::button_down, 4)); break;
    case WM_LBUTTONUP: queue(button_event(EventKind::button_up, 1)); break;
    case WM_RBUTTONUP: queue(button_event(EventKind::button_up, 2)); break;
    case WM_MBUTTONUP: queue(button_event(EventKind::button_up, 4)); break;
    case WM_MOUSEWHEEL:
        event = make_event(EventKind::wheel);
        event.delta = GET_WHEEL_DELTA_WPARAM(wparam);
        queue(event);
        break;
    case WM_SETCURSOR:
        queue(make_event(EventKind::set_cursor));
        break;
    case wake_message:
        wake_posted_ = false;
        return 0;
    case cursor_message:
        apply_cursor_visibility();
        return 0;
    default:
        break;
    }
    return DefWindowProcW(hwnd_, message, wparam, lparam);
}

void Win32Window::queue(const Event& event) {
    events_.push(event);
    if (!wake_posted_) wake_posted_ = PostMessageW(hwnd_, wake_message, 0, 0) != 0;
}

bool Win32Window::handle_next_message_of(EventKind kind) {
    UINT first = 0;
    UINT second = 0;
    UINT third = 0;
    switch (kind) {
    case EventKind::size: first = WM_SIZE; break;
    // The characters that key presses type belong to their run.
    case EventKind::key_down: first = WM_KEYDOWN; second = WM_SYSKEYDOWN; third = WM_CHAR; break;
    case EventKind::key_up: first = WM_KEYUP; second = WM_SYSKEYUP; break;
    case EventKind::mouse_move: first = WM_MOUSEMOVE; break;
    default: return false;
    }
    MSG message;
    if (!PeekMessageW(&message, hwnd_, 0, 0, PM_NOREMOVE) || message.message == 0 ||
        (message.message != first && message.message != second && message.message != third))
        return false;
    PeekMessageW(&message, hwnd_, message.message, message.message, PM_REMOVE);
    TranslateMessage(&message);
    handle_message(message.message, message.wParam, message.lParam);
    return true;
}

bool Win32Window::next_event(Event& event) {
    // While a run is all there is, the window's next messages of its kind join it.
    const EventQueue::Fill fill = [this](EventKind kind) { return handle_next_message_of(kind); };
    while (!events_.closed()) {
        if (events_.take(event, fill)) return true;
        // A window destroyed by someone else ends the loop once its close is handled.
        if (lost_) break;
        MSG message;
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0 || got == -1) break;
        // Key presses also post the characters they type (WM_CHAR).
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    destroy();
    events_.end();
    return false;
}

void Win32Window::quit() {
    events_.close();
    if (thread_id_ != 0) PostThreadMessageW(thread_id_, WM_NULL, 0, 0);
}

void Win32Window::wait_until_handled() { events_.wait_handled(); }

void Win32Window::destroy() {
    if (!hwnd_) return;
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    // The class's own procedure frees what it keeps for the window.
    if (class_procedure_ != 0) SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, class_procedure_);
    DestroyWindow(hwnd_);
    hwnd_ = nullptr;
}

void Win32Window::show(bool visible) {
    ShowWindow(hwnd_, visible ? SW_SHOW : SW_HIDE);
    wait_until_handled();
}

Rect Win32Window::outer_rect() {
    RECT r{};
    GetWindowRect(hwnd_, &r);
    return Rect{r.left, r.top, r.right, r.bottom};
}

void Win32Window::set_outer_position(int32_t x, int32_t y) {
    SetWindowPos(hwnd_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    wait_until_handled();
}

void Win32Window::set_outer_size(uint32_t width, uint32_t height) {
    SetWindowPos(hwnd_, nullptr, 0, 0, clamp_to<int>(width), clamp_to<int>(height),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOCOPYBITS);
    wait_until_handled();
}

void Win32Window::set_caption(const char* caption) { SetWindowTextA(hwnd_, caption ? caption : ""); }

void Win32Window::raise_and_focus() { SetForegroundWindow(hwnd_); }

void Win32Window::set_cursor_visible(bool visible) {
    cursor_wanted_ = visible;
    if (on_window_thread())
        apply_cursor_visibility();
    else
        PostMessageW(hwnd_, cursor_message, 0, 0);
}

void Win32Window::apply_cursor_visibility() {
    if (cursor_wanted_ && cursor_hidden_) {
        while (ShowCursor(TRUE) < 0) {
        }
        cursor_hidden_ = false;
    } else if (!cursor_wanted_ && !cursor_hidden_) {
        while (ShowCursor(FALSE) >= 0) {
        }
        cursor_hidden_ = true;
    }
}

void Win32Window::warp_pointer(int32_t x, int32_t y) { SetCursorPos(x, y); }

void Win32Window::send_set_cursor() {
    SendMessageW(hwnd_, WM_SETCURSOR, 0, 0);
    wait_until_handled();
}

void Win32Window::present(const uint32_t* pixels, uint32_t width, uint32_t height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = static_cast<LONG>(width);
    info.bmiHeader.biHeight = -static_cast<LONG>(height);  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    info.bmiHeader.biXPelsPerMeter = 1;
    info.bmiHeader.biYPelsPerMeter = 1;
    // A device context of our own per copy: the common one of GetDC may not
    // be shared between the window thread and the program's thread.
    HDC dc = GetDC(hwnd_);
    SetDIBitsToDevice(dc, 0, 0, width, height, 0, 0, 0, height, pixels, &info, DIB_RGB_COLORS);
    ReleaseDC(hwnd_, dc);
    // A wait for messages that returns at once: Windows shows the copy as it
    // is drawn, but Wine brings a window's drawing to the screen only when
    // some thread waits for messages, and the window thread may be waiting
    // already (or, without an event loop, never).
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT);
}

void* window_handle(Window& window) {
    auto* w = dynamic_cast<Win32Window*>(&window);
    return w ? w->handle() : nullptr;
}

}  // namespace tavik_library::platform::win32
