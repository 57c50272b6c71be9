// The platform layer under TavikDisplay: windows, their events, the pointer,
// display modes and pixel presentation. The backends live in the folders
// beside this file: x11 over XCB (the default), win32, and headless, an
// in-memory screen for tests and for programs that want no window.
#pragma once

/// \file
/// The platform layer under TavikDisplay; programs use its backend choice (platform::Backend).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tavik_library::platform {

/// What happened to a window; which fields of Event carry it.
enum class EventKind : uint32_t {
    move,         ///< x, y: the client area's top-left corner on the screen.
    size,         ///< width, height: the client size.
    paint,        ///< The client area must be drawn again.
    close,        ///< code close_by_user: the user asks to close the window; close_lost: it is gone.
    key_down,     ///< code: a Windows virtual-key code.
    key_up,       ///< code: a Windows virtual-key code.
    mouse_move,   ///< x, y: the pointer in client coordinates.
    button_down,  ///< code: 1 left, 2 right, 4 middle.
    button_up,    ///< code: 1 left, 2 right, 4 middle.
    wheel,        ///< delta: signed, in 120ths of a notch, positive away from the user.
    set_cursor,   ///< The window must apply its cursor visibility again.
    text,         ///< code: a Unicode code point that a key press typed (after its key_down).
};

/// Bit of Event::modifiers: a Shift key is held.
inline constexpr uint32_t modifier_shift = 1;
/// Bit of Event::modifiers: a Control key is held.
inline constexpr uint32_t modifier_control = 2;
/// Bit of Event::modifiers: an Alt key (AltGr included) is held.
inline constexpr uint32_t modifier_alt = 4;

/// One event of a window; the fields its kind does not use are 0.
struct Event {
    EventKind kind = EventKind::paint;  ///< What happened.
    int32_t x = 0;                      ///< A position's x.
    int32_t y = 0;                      ///< A position's y.
    uint32_t width = 0;                 ///< A size's width.
    uint32_t height = 0;                ///< A size's height.
    uint32_t code = 0;                  ///< A key or button.
    int32_t delta = 0;                  ///< A wheel turn.
    /// Key, text, pointer, button and wheel events: the modifier keys held
    /// (modifier_shift, _control, _alt), before or after the event's own key.
    uint32_t modifiers = 0;
    /// Key presses: the system's repeat of a key held down, not its first press.
    bool repeat = false;
};

/// Why a close came, in a close event's `code`: a user's request.
inline constexpr uint32_t close_by_user = 0;
/// The window lost (the window system went away, or another client
/// destroyed the window); the backend's event loop ends after it.
inline constexpr uint32_t close_lost = 1;

/// Sees, on the window thread, each event of a run that is handed out as its
/// newest one (see Window::next_event), oldest first, the one handed out included.
using RunObserver = std::function<void(const Event&)>;

/// A display mode; `size` 0 marks a record that holds no mode.
struct DisplayMode {
    uint32_t size = 0;            ///< display_mode_record_size, or 0 for no mode.
    uint32_t bits_per_pixel = 0;  ///< Colour depth.
    uint32_t width = 0;           ///< Screen width in pixels.
    uint32_t height = 0;          ///< Screen height in pixels.
    uint32_t frequency = 0;       ///< Refresh rate in hertz, 0 when unknown.
};
/// The `size` of a DisplayMode that holds a mode.
inline constexpr uint32_t display_mode_record_size = sizeof(DisplayMode);

/// Thickness of a framed window's borders around its client area.
struct FrameExtents {
    int32_t left = 0;    ///< Left border.
    int32_t top = 0;     ///< Title bar and top border.
    int32_t right = 0;   ///< Right border.
    int32_t bottom = 0;  ///< Bottom border.
};

/// A rectangle on the screen.
struct Rect {
    int32_t left = 0;    ///< Left edge.
    int32_t top = 0;     ///< Top edge.
    int32_t right = 0;   ///< Right edge, exclusive.
    int32_t bottom = 0;  ///< Bottom edge, exclusive.
};

/// Describes a buffer of 32-bit pixels: the fields of a bitmap header.
struct BitmapHeader {
    uint32_t size = 0;              ///< The header's size, 40.
    int32_t width = 0;              ///< Pixels per row.
    int32_t height = 0;             ///< Rows; negative: stored top row first.
    uint16_t planes = 0;            ///< Always 1.
    uint16_t bit_count = 0;         ///< Bits per pixel, 32.
    uint32_t compression = 0;       ///< 0: none.
    uint32_t size_image = 0;        ///< Bytes of pixels, or 0.
    int32_t x_pels_per_meter = 0;   ///< Horizontal resolution.
    int32_t y_pels_per_meter = 0;   ///< Vertical resolution.
    uint32_t colors_used = 0;       ///< 0: no palette.
    uint32_t colors_important = 0;  ///< 0: no palette.
};

/// A bitmap header and the palette that 32-bit pixels do without.
struct BitmapInfo {
    BitmapHeader header;      ///< The buffer's description.
    uint32_t colors[1] = {};  ///< Not used: pixels are 0x00RRGGBB.
};

/// What the creator of a window hands to it; kept for the window's own use.
struct ClientCreate {
    void* window_menu = nullptr;  ///< Not used by the library.
    uint32_t first_child = 0;     ///< Not used by the library.
};

/// How a window is made (Window::create()).
struct WindowSpec {
    const char* caption = " ";  ///< 8-bit text.
    bool framed = true;         ///< False: borderless (full screen, backdrop).
    bool visible = true;        ///< Shown at once.
    bool default_position = true;  ///< Framed windows: let the platform place it.
    int32_t x = 0;                 ///< Outer x when not placed by the platform.
    int32_t y = 0;                 ///< Outer y when not placed by the platform.
    uint32_t outer_width = 0;      ///< Outer width, borders included.
    uint32_t outer_height = 0;     ///< Outer height, borders included.
    const ClientCreate* client_create = nullptr;  ///< Kept for the window.
};

/// A window of a backend, as TavikDisplay drives it.
///
/// Threads: a Window is created on its display's window thread, which then
/// pulls its events with next_event(). Every other member may be called from
/// the program's thread too. Calls that move, resize or show the window from
/// another thread return only after the window thread has handled the move
/// or size events they cause, the way a message sent to a window is handled
/// before the send returns; so the caller must not hold a lock that the
/// event handler takes.
class Window {
public:
    /// Destroys the window.
    virtual ~Window() = default;

    /// Window thread, once: makes the window real.
    virtual void create(const WindowSpec& spec) = 0;
    /// Window thread: events reach the display's handler from now on.
    virtual void begin_event_loop() = 0;
    /// Window thread: waits for the next event; false when the loop must end
    /// (quit() was called or the window system is gone). A run of sizes, key
    /// presses, key releases or motions comes as one event with the values
    /// of the newest, the others seen only by the run observer. Events past
    /// another kind stay, so a press, release, press keeps its order.
    virtual bool next_event(Event& event) = 0;
    /// Before begin_event_loop(): `observer` sees every event of the runs
    /// coalesced from now on, in order, before the run's newest is handed out.
    virtual void observe_runs(RunObserver observer) = 0;
    /// Any thread: makes next_event() return false from now on.
    virtual void quit() = 0;

    /// Shows or hides the window; showing also puts it in front of the
    /// others, as a window that is shown is activated.
    virtual void show(bool visible) = 0;
    /// The outer rectangle on the screen.
    virtual Rect outer_rect() = 0;
    /// Moves the outer top-left corner to a screen position.
    virtual void set_outer_position(int32_t x, int32_t y) = 0;
    /// Sets the outer size, borders included.
    virtual void set_outer_size(uint32_t width, uint32_t height) = 0;
    /// Sets the caption, 8-bit text.
    virtual void set_caption(const char* caption) = 0;
    /// Puts the window in front and gives it the keyboard.
    virtual void raise_and_focus() = 0;
    /// Shows or hides the pointer over the window.
    virtual void set_cursor_visible(bool visible) = 0;
    /// Moves the pointer to a screen position.
    virtual void warp_pointer(int32_t x, int32_t y) = 0;
    /// Queues a set_cursor event to the window's own thread and waits until
    /// it has been handled.
    virtual void send_set_cursor() = 0;
    /// Copies a width x height buffer of 0x00RRGGBB pixels, top row first, to
    /// the client area's origin, one pixel per pixel.
    virtual void present(const uint32_t* pixels, uint32_t width, uint32_t height) = 0;
};

/// The window systems a display can open its windows on.
enum class Backend {
    x11,       ///< XCB: the native backend of Linux builds.
    headless,  ///< The in-memory screen of platform::headless.
    win32,     ///< The native backend of Windows builds.
    wayland,   ///< libwayland-client: the native backend of Linux builds on a Wayland desktop.
    web,       ///< Canvases in a page: the native backend of WebAssembly builds.
};

/// Chooses the backend of the displays opened from now on (process-wide).
/// Until one is chosen, TAVIK_PLATFORM (wayland, x11 or headless) chooses;
/// without it, Wayland when WAYLAND_DISPLAY names a compositor that answers
/// within a few seconds, else X11 (on Windows: win32; in a browser: web).
void select_backend(Backend backend);
/// The backend that displays opened now use.
Backend selected_backend();
/// Forgets the choice, so that the next display chooses again (for tests).
void forget_backend_choice();

/// A window object of the selected backend, not yet created. Null when the
/// window system cannot be reached; `error` then says what was tried.
std::unique_ptr<Window> open_window(std::string& error);

/// The borders that a framed window adds around its client area.
FrameExtents frame_extents();

/// The current display mode; false when there is no screen to ask.
bool current_mode(DisplayMode& mode);
/// Mode `index` of the enumeration; false past the last one.
bool enumerate_mode(uint32_t index, DisplayMode& mode);
/// Switches to `mode` for this program.
void change_mode(const DisplayMode& mode);

/// The whole scale the screen suggests for its pixel density, 1 when it
/// cannot tell.
uint32_t suggested_scale();

/// The largest window a window system holds, in window pixels.
struct WindowLimits {
    uint32_t side = 0;    ///< Along either axis.
    uint64_t pixels = 0;  ///< Width times height.
};
/// The selected backend's limits, known without asking the window system.
WindowLimits window_limits();

}  // namespace tavik_library::platform
