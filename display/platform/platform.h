// The platform layer under TavikDisplay: windows, their events, the pointer,
// display modes and pixel presentation, with two backends (platform/x11 over
// XCB, the default, and platform/headless, an in-memory screen for tests and
// for programs that want no window).
//
// Threads: a Window is created on its display's window thread, which then
// pulls its events with next_event(). Every other member may be called from
// the program's thread too. Calls that move, resize or show the window from
// another thread return only after the window thread has handled the Move or
// Size events they cause, the way a message sent to a window is handled
// before the send returns; so the caller must not hold a lock that the event
// handler takes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace tavik_library::platform {

enum class EventKind : uint32_t {
    move,         // x, y: client area's top-left corner on the screen
    size,         // width, height: client size
    paint,        // the client area must be drawn again
    close,        // code close_by_user: the user asks to close the window; close_lost: it is gone
    key_down,     // code: a Windows virtual-key code
    key_up,       // code
    mouse_move,   // x, y: pointer in client coordinates
    button_down,  // code: 1 left, 2 right, 4 middle
    button_up,    // code
    wheel,        // delta: signed, in 120ths of a notch, positive away from the user
    set_cursor,   // the window must apply its cursor visibility again
};

struct Event {
    EventKind kind = EventKind::paint;
    int32_t x = 0;
    int32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t code = 0;
    int32_t delta = 0;
};

// Why a close came, in a close event's `code`: a user's request, or the
// window lost (the window system went away, or another client destroyed
// the window), after which the backend's event loop ends.
inline constexpr uint32_t close_by_user = 0;
inline constexpr uint32_t close_lost = 1;

// A display mode; `size` 0 marks a record that holds no mode.
struct DisplayMode {
    uint32_t size = 0;
    uint32_t bits_per_pixel = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t frequency = 0;
};
inline constexpr uint32_t display_mode_record_size = sizeof(DisplayMode);

// Thickness of a framed window's borders around its client area.
struct FrameExtents {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;   // exclusive
    int32_t bottom = 0;  // exclusive
};

// Describes a buffer of 32-bit pixels: the fields of a bitmap header.
struct BitmapHeader {
    uint32_t size = 0;
    int32_t width = 0;
    int32_t height = 0;  // negative: rows stored top row first
    uint16_t planes = 0;
    uint16_t bit_count = 0;
    uint32_t compression = 0;
    uint32_t size_image = 0;
    int32_t x_pels_per_meter = 0;
    int32_t y_pels_per_meter = 0;
    uint32_t colors_used = 0;
    uint32_t colors_important = 0;
};

struct BitmapInfo {
    BitmapHeader header;
    uint32_t colors[1] = {};  // not used: pixels are 0x00RRGGBB
};

// What the creator of a window hands to it; kept for the window's own use.
struct ClientCreate {
    void* window_menu = nullptr;
    uint32_t first_child = 0;
};

struct WindowSpec {
    const char* caption = " ";  // 8-bit text
    bool framed = true;         // false: borderless (full screen, backdrop)
    bool visible = true;
    bool default_position = true;  // framed windows: let the platform place it
    int32_t x = 0;                 // outer position when not default
    int32_t y = 0;
    uint32_t outer_width = 0;
    uint32_t outer_height = 0;
    const ClientCreate* client_create = nullptr;
};

class Window {
public:
    virtual ~Window() = default;

    // Window thread, once: makes the window real.
    virtual void create(const WindowSpec& spec) = 0;
    // Window thread: events reach the display's handler from now on.
    virtual void begin_event_loop() = 0;
    // Window thread: waits for the next event; false when the loop must end
    // (quit() was called or the window system is gone).
    virtual bool next_event(Event& event) = 0;
    // Window thread: drops the pending events of the kind of `event` that
    // follow it with no other event between, unseen; `event` then holds the
    // values of the newest one dropped (unchanged if none was). Events past
    // another kind stay, so a press, release, press keeps its order. A
    // backend on an EventQueue has done this in next_event() already.
    virtual void drop_pending(Event&) {}
    // Any thread: makes next_event() return false from now on.
    virtual void quit() = 0;

    // Showing also puts the window in front of the others, as a window that
    // is shown is activated.
    virtual void show(bool visible) = 0;
    // Outer rectangle on the screen.
    virtual Rect outer_rect() = 0;
    virtual void set_outer_position(int32_t x, int32_t y) = 0;
    virtual void set_outer_size(uint32_t width, uint32_t height) = 0;
    virtual void set_caption(const char* caption) = 0;
    virtual void raise_and_focus() = 0;
    virtual void set_cursor_visible(bool visible) = 0;
    // Moves the pointer to a screen position.
    virtual void warp_pointer(int32_t x, int32_t y) = 0;
    // Queues a set_cursor event to the window's own thread and waits until
    // it has been handled.
    virtual void send_set_cursor() = 0;
    // Copies a width x height buffer of 0x00RRGGBB pixels, top row first, to
    // the client area's origin, one pixel per pixel.
    virtual void present(const uint32_t* pixels, uint32_t width, uint32_t height) = 0;
};

// x11 is the native backend of Linux builds, win32 that of Windows builds.
enum class Backend { x11, headless, win32 };

// The backend used by displays opened from now on (process-wide).
void select_backend(Backend backend);
Backend selected_backend();

// A window object of the selected backend, not yet created. Null when the
// window system cannot be reached; `error` then says what was tried.
std::unique_ptr<Window> open_window(std::string& error);

// Borders that a framed window adds around its client area.
FrameExtents frame_extents();

// The current display mode; false when there is no screen to ask.
bool current_mode(DisplayMode& mode);
// Mode `index` of the enumeration; false past the last one.
bool enumerate_mode(uint32_t index, DisplayMode& mode);
// Switches to `mode` for this program.
void change_mode(const DisplayMode& mode);

// The whole scale the screen suggests for its pixel density, 1 when it
// cannot tell (display/platform/screen_scale_p.h turns densities into scales).
uint32_t suggested_scale();

}  // namespace tavik_library::platform
