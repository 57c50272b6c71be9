// TavikDisplay: a window that shows one image and records what the user does.
#pragma once

/// \file
/// TavikDisplay: a window that shows one image and records what the user does.

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "tavik/display/input_queue.h"
#include "tavik/display/keys.h"
#include "tavik/display/platform/platform.h"
#include "tavik/display/signal_event.h"
#include "tavik/image/image.h"

namespace tavik_library {

/// A window that shows one image and records what the user does.
///
/// The image is converted into the display's own buffer of `width` x
/// `height` 32-bit pixels 0x00RRGGBB (rows top down) and copied into the
/// window's client area, one buffer pixel per screen pixel (or, at a scale
/// above 1, as a block of screen pixels: set_scale()). A display opened with
/// `events` 1 to 3 runs a window thread of its own that records input into
/// the public event fields (mouse position, button and key histories, wheel,
/// window position and size, the flags); the program polls them or blocks
/// in wait() until one changes. Each event field is atomic: read it, and
/// write `key`, `mouse_x`, `mouse_y` or `cursor_visible`, from the program's
/// thread without a lock.
///
/// What `events` records:
/// - 0: no thread; the window shows images and records nothing;
/// - 1: move, size, paint and close;
/// - 2: also key presses, pointer motion, button presses and the wheel;
/// - 3: also key and button releases and the cursor query.
///
/// Input queue. Beside the fields, which say how things are now, the display
/// keeps every input event in order in a queue of its own
/// (TavikInputQueue): key presses and releases by key code (display/keys.h),
/// the text that key presses type (UTF-8, as the keyboard layout gives it),
/// button presses and releases, wheel turns, pointer moves, and the window's
/// resizes, moves and close. Each event carries the pointer position, the
/// Shift, Control and Alt state and a millisecond time stamp. A click or a
/// tap that ends between two looks at the fields is still there:
///
///     while (std::optional<TavikInputEvent> e = display.next_input()) {
///         if (e->kind == TavikInputKind::button_down) ++clicks;
///         if (e->kind == TavikInputKind::key_down && e->code == keys::escape) quit = true;
///         if (e->kind == TavikInputKind::text) typed += e->text;
///     }
///
/// The queue holds what the `events` level records (text with key presses,
/// from level 2) and at most TavikInputQueue::capacity events: a program
/// that never reads it loses the oldest ones, counted by dropped_input(),
/// and consecutive pointer moves are kept as the newest one. Reading it
/// changes no field and no history. wait_input() blocks as wait() does, up
/// to a time-out, until an event is queued.
///
/// The window comes from the platform layer: X11 by default, or the
/// in-memory headless backend (platform::headless::select()).
class TavikDisplay {
public:
    uint32_t width = 0;          ///< Width of the buffer, in pixels.
    uint32_t height = 0;         ///< Height of the buffer, in pixels.
    /// How image values become intensities: 0 as they are; 1 each image
    /// stretched from its own minimum and maximum to 0 to 255; 2 stretched by
    /// the stored range norm_min to norm_max, which the constructor takes
    /// from its image, values outside it clamped.
    uint32_t normalization = 0;
    uint32_t events = 0;         ///< What the window thread records, 0 to 3 (above).
    bool is_fullscreen = false;  ///< Whether the display covers the screen.
    char* title = nullptr;       ///< The window's caption, owned by the display.
    std::atomic<int32_t> window_x{0};        ///< Screen x of the client area's left edge.
    std::atomic<int32_t> window_y{0};        ///< Screen y of the client area's top edge.
    std::atomic<uint32_t> window_width{0};   ///< Client width, in buffer pixels.
    std::atomic<uint32_t> window_height{0};  ///< Client height, in buffer pixels.
    std::atomic<int32_t> mouse_x{0};  ///< Pointer x in the buffer; -1 outside the window.
    std::atomic<int32_t> mouse_y{0};  ///< Pointer y in the buffer; -1 outside the window.
    /// The buttons held (bit 0 left, bit 1 right, bit 2 middle), newest
    /// first: each press or release shifts the history by one.
    std::atomic<uint32_t> button_history[256] = {};
    std::atomic<uint32_t>& button = button_history[0];  ///< The buttons held now.
    std::atomic<int32_t> wheel_notches{0};  ///< Wheel notches turned, positive away from the user.
    /// Keys pressed (key code) and released (0), newest first.
    std::atomic<uint32_t> key_history[256] = {};
    std::atomic<uint32_t>& key = key_history[0];  ///< The key pressed last, 0 once released.
    std::atomic<bool> is_closed{true};    ///< Whether the window is closed (or was never opened).
    std::atomic<bool> is_resized{false};  ///< Whether the user resized the window since resize().
    std::atomic<bool> is_moved{false};    ///< Whether the window moved since move().
    std::atomic<bool> has_event{false};   ///< Set by every recorded event; cleared by wait().
    /// The low end of the stored range of normalization 2; a range whose
    /// high end is below its low end is taken from the next image shown.
    double norm_min = 0.0;
    double norm_max = 0.0;   ///< The high end of the stored range of normalization 2.
    uint32_t frame_timer = 0;  ///< A timer for tavik::wait() to pace this display's frames.
    platform::ClientCreate client_create;  ///< What the display hands to its windows.
    platform::BitmapInfo bitmap_info;      ///< Describes `buffer` to the window.
    uint32_t* buffer = nullptr;            ///< The width x height pixels, 0x00RRGGBB.
    platform::DisplayMode saved_mode;      ///< The mode to restore on leaving full screen.
    std::unique_ptr<platform::Window> window;             ///< The display's window.
    std::unique_ptr<platform::Window> background_window;  ///< The black backdrop in full screen.
    /// The window that paint() presents to: `window` itself.
    platform::Window* device_context = nullptr;
    std::thread thread;          ///< The window thread.
    SignalEvent created_event;   ///< Set by the window thread once the window exists.
    std::mutex mutex;            ///< Guards the buffer and the geometry.
    std::atomic<bool> cursor_visible{true};  ///< Whether the pointer shows over the window.

    // --- How the window closed ------------------------------------------------

    /// Set together with `is_closed` when the window was lost rather than
    /// closed by the user: the window system went away (the X server ended,
    /// the connection broke) or another program destroyed the window. A lost
    /// display stays closed: its window thread has ended, move() does not
    /// show it again and wait() returns at once. Cleared when a window opens.
    std::atomic<bool> is_lost{false};

    /// A display with no window.
    TavikDisplay() = default;
    /// Opens a display sized to the image (a volume shows its three centre
    /// slices), shows the image and returns once the window exists.
    TavikDisplay(const Tavik<unsigned char>& image, const char* title, uint32_t normalization = 0,
                 uint32_t events = 3, bool is_fullscreen = false, bool is_closed = false);
    TavikDisplay(const TavikDisplay&) = delete;
    TavikDisplay& operator=(const TavikDisplay&) = delete;
    /// Closes the window as reset() does.
    ~TavikDisplay();

    /// A new window with a buffer of width x height pixels, not cleared.
    TavikDisplay& assign(uint32_t width, uint32_t height, const char* title, uint32_t normalization = 0,
                         uint32_t events = 3, bool is_fullscreen = false, bool is_closed = false);
    /// Closes the window, ends its thread, leaves full screen, frees all.
    TavikDisplay& reset();

    // --- Rendering (display/render.cpp) ---------------------------------------

    /// Shows `image`: _render_image(), then paint().
    TavikDisplay& display(const Tavik<unsigned char>& image);
    /// Converts `image` into the buffer, resampled to its size when the
    /// sizes differ, without presenting it.
    TavikDisplay& _render_image(const Tavik<unsigned char>& image);
    /// Presents the buffer to the window; nothing on a closed display.
    TavikDisplay& paint();
    /// Nearest-neighbour copy of a source_width x source_height pixel array
    /// into a target_width x target_height one.
    static void rescale_buffer(const uint32_t* source, uint32_t source_width, uint32_t source_height,
                               uint32_t* target, uint32_t target_width, uint32_t target_height);

    // --- Geometry, title, full screen (display/geometry.cpp) ------------------

    /// Resizes the buffer and the window; negative sizes are percentages of
    /// the buffer's size. With `redraw` the picture is rescaled to the new
    /// size and shown again; without, the new buffer is grey until the next
    /// display().
    TavikDisplay& resize(int width, int height, bool redraw = true);
    /// Places the client area's top-left corner; shows a display that was
    /// closed, unless its window was lost (see is_lost).
    TavikDisplay& move(int x, int y);
    /// Reads the window's position into window_x and window_y (-1 when closed).
    TavikDisplay& update_window_position();
    /// Sets the caption, printf-style; the text is truncated to 1023 characters.
    TavikDisplay& set_title(const char* format, ...) __attribute__((format(printf, 2, 3)));
    /// The screen's width in pixels, 0 when there is no screen.
    static uint32_t screen_width();
    /// The screen's height in pixels, 0 when there is no screen.
    static uint32_t screen_height();
    /// Switches to the smallest screen mode that holds the window, behind a
    /// black backdrop, when the display is full screen and open.
    void enter_fullscreen();

    // --- Waiting (display/wait.cpp) -------------------------------------------

    /// Returns once this display has recorded input after the call began; at
    /// once when the display is closed or records no input.
    TavikDisplay& wait();

    // --- Choice of window system ---------------------------------------------

    /// Chooses the window system of the displays opened from now on:
    /// `platform::Backend::wayland`, `x11` or `headless`. Without a choice,
    /// the environment variable TAVIK_PLATFORM (wayland, x11 or headless)
    /// chooses; without that, Wayland when WAYLAND_DISPLAY names a
    /// compositor that accepts a connection, else X11. Call it before the
    /// first display.
    static void use_platform(platform::Backend backend) { platform::select_backend(backend); }

    // --- Cursor control for the game (display/cursor.cpp) ---------------------

    /// Moves the pointer to (x, y) of the client area and stores it as the
    /// mouse position; nothing on a closed display or a negative coordinate.
    TavikDisplay& set_mouse(int x, int y);
    /// Shows the pointer over the window.
    TavikDisplay& show_mouse();
    /// Hides the pointer over the window.
    TavikDisplay& hide_mouse();

    // --- Input queue (display/input.cpp, filled by display/events.cpp) ------

    /// The oldest input event not read yet, without waiting; none when there
    /// is none, and always on a display that is reset or was never opened.
    std::optional<TavikInputEvent> next_input();
    /// As next_input(), but waits up to `milliseconds` for an event when
    /// none is queued (woken as wait() is). Returns none at once on a closed
    /// display or one that records no input.
    std::optional<TavikInputEvent> wait_input(uint32_t milliseconds);
    /// Events lost because the queue was full (TavikInputQueue::capacity)
    /// since the display was opened.
    uint64_t dropped_input() const;

    // --- Snapshot (display/snapshot.cpp) -------------------------------------

    /// What the window shows now: the display's buffer as a width x height x 1
    /// x 3 image (red, green, blue planes); empty when the display has none.
    /// Saves a screenshot in one line: display.get_snapshot().save("shot.png").
    Tavik<unsigned char> get_snapshot();

    // --- Display scale (display/scale.cpp) -----------------------------------
    //
    // At scale s the window's client area is s times the buffer's size and
    // shows each buffer pixel as an s x s block. Everything the display
    // reports or takes stays in buffer pixels: mouse_x and mouse_y,
    // set_mouse, resize, window_width and window_height. Screen positions
    // (window_x, window_y, move) are the screen's own pixels.

    /// The current scale, 1 (one window pixel per buffer pixel) to 8.
    uint32_t scale() const { return scale_; }
    /// Shows each buffer pixel as a scale x scale block (1 to 8; anything
    /// else throws TavikArgumentException). May be called before the window
    /// is opened; assign and reset keep it. An open window is resized to the
    /// new scale and repainted.
    TavikDisplay& set_scale(uint32_t scale);
    /// The scale the screen suggests for its pixel density, 1 to 8: on X11
    /// the Xft.dpi resource of the root window, else the screen's physical
    /// size (RandR), over 96 dots per inch, to the nearest integer (halves
    /// round down); on Wayland the largest scale among the outputs; the
    /// system DPI on Windows; settable on the headless backend. 1 when the
    /// screen cannot be asked.
    static uint32_t suggested_scale();
    /// Copies a width x height buffer into `target`, of (scale x width) x
    /// (scale x height) pixels, each pixel as a scale x scale block.
    static void scale_buffer(const uint32_t* source, uint32_t width, uint32_t height, uint32_t scale,
                             uint32_t* target);

    // --- Fitting the window (display/fit.cpp) ----------------------------------

    /// Off by default: a window the user resizes shows the buffer 1:1 at its
    /// top-left corner. On: the buffer is scaled to the window the user gives
    /// it, as large as fits with its shape kept, centred on black; a whole
    /// factor shows blocks of pixels, any other a bilinear blend. mouse_x and
    /// mouse_y stay in buffer pixels (-1 over the black margins); the buffer,
    /// window_width and window_height are those without fitting, and
    /// resize() or set_scale() give the window the buffer's size back. A
    /// window of more than 2^25 pixels is shown as without fitting.
    TavikDisplay& set_fit_to_window(bool fit);
    /// Whether the buffer is fitted to the window (set_fit_to_window()).
    bool fits_to_window() const { return fit_; }

private:
    // A size in buffer pixels as window pixels (at most the largest
    // uint32_t), and back (at least 1).
    uint32_t window_size(uint32_t buffer_pixels) const {
        const uint64_t pixels = uint64_t{buffer_pixels} * scale_;
        return pixels > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(pixels);
    }
    uint32_t buffer_size(uint32_t window_pixels) const;
    // A client coordinate in window pixels as the buffer pixel it shows.
    uint32_t buffer_coordinate(uint32_t window_pixel) const { return window_pixel / scale_; }
    // A buffer pixel as the window pixel at the centre of its block, in 64
    // bits so that no coordinate overflows.
    int64_t window_coordinate(int32_t buffer_pixel) const;
    // Room for a buffer of this size at `scale`: empty at scale 1.
    static std::vector<uint32_t> scaled_pixels_for(uint32_t buffer_width, uint32_t buffer_height, uint32_t scale);
    // paint()'s copy under the mutex: the buffer itself at scale 1, else
    // its blocks in scaled_pixels_.
    void present_scaled();

    std::atomic<uint32_t> scale_{1};
    // The buffer at the window's size, sized with it; guarded by `mutex`.
    std::vector<uint32_t> scaled_pixels_;

    // Where the fitted buffer lies in a window of fit_window_width_ x
    // fit_window_height_ pixels (0 x 0: the window has the buffer's size).
    struct FitPlace {
        uint32_t x = 0, y = 0, width = 0, height = 0;
    };
    FitPlace fit_place() const;
    // The user's window size, under `mutex`, from the window thread.
    void fit_window_to(uint32_t window_width_pixels, uint32_t window_height_pixels);
    // present_scaled() when the buffer is fitted: true once presented.
    bool present_fitted();
    // A pointer position in window pixels as a buffer pixel, when fitted;
    // false when not fitted. -1 over the margins.
    bool fitted_coordinate(uint32_t x, uint32_t y, int32_t& buffer_x, int32_t& buffer_y) const;
    std::atomic<bool> fit_{false};
    uint32_t fit_window_width_ = 0, fit_window_height_ = 0;  // guarded by `mutex`
    std::vector<uint32_t> fitted_pixels_;                     // guarded by `mutex`

    // assign(), with the operation named in its messages.
    void open(uint32_t width, uint32_t height, const char* title, uint32_t normalization, uint32_t events,
              bool is_fullscreen, bool is_closed, const char* caller);
    // The part of open() after everything has been allocated: the fields,
    // full screen, the window and its thread.
    void start(uint32_t width, uint32_t height, bool is_fullscreen, uint32_t normalization, uint32_t events,
               bool is_closed, std::unique_ptr<uint32_t[]> buffer, std::unique_ptr<platform::Window> window);
    void run_window_thread(const char* caption);
    // Makes the window real and sets the fields it determines; on the
    // window thread, or on the caller's when the display records no events.
    void create_window(const char* caption);
    void handle_event(const platform::Event& event);
    // Whether the `events` level records events of this kind.
    bool records(platform::EventKind kind) const;
    void signal();
    // The histories, the input queue and its modifier state emptied.
    void clear_histories();
    // Queues what a platform event means to the program, if anything.
    void queue_input(const platform::Event& event);
    void shift_history(std::atomic<uint32_t>* history);
    // The display mutex when the display has a window thread, else nothing.
    std::unique_lock<std::mutex> lock_buffer();

    TavikInputQueue input_queue;
    uint32_t input_modifiers = 0;  // window thread only

    // What made the window thread fail to create its window, for the creator.
    std::exception_ptr window_thread_failure;
};

}  // namespace tavik_library
