// TavikDisplay: a window that shows one image and records what the user does.
//
// The image is converted into the display's own buffer of `width` x `height`
// 32-bit pixels 0x00RRGGBB (rows top down) and copied into the window's client
// area, one buffer pixel per screen pixel. A display opened with `events` 1
// to 3 runs a window thread of its own that records input into the public
// event fields (mouse position, button and key histories, wheel, window
// position and size, the flags); the program polls them or blocks in wait()
// until one changes. Each event field is atomic: read it, and write `key`,
// `mouse_x`, `mouse_y` or `cursor_visible`, from the program's thread
// without a lock.
//
//   events 0  no thread: the window shows images and records nothing
//          1  move, size, paint and close
//          2  also key presses, pointer motion, button presses and the wheel
//          3  also key and button releases and the cursor query
//
// The window comes from the platform layer (display/platform/): X11 by
// default, or the in-memory headless backend.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "display/platform/platform.h"
#include "display/signal_event.h"
#include "image/image.h"

namespace tavik_library {

class TavikDisplay {
public:
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t normalization = 0;
    uint32_t events = 0;
    bool is_fullscreen = false;
    char* title = nullptr;
    std::atomic<int32_t> window_x{0};
    std::atomic<int32_t> window_y{0};
    std::atomic<uint32_t> window_width{0};
    std::atomic<uint32_t> window_height{0};
    std::atomic<int32_t> mouse_x{0};
    std::atomic<int32_t> mouse_y{0};
    // Newest first; `button` and `key` are their first entries.
    std::atomic<uint32_t> button_history[256] = {};
    std::atomic<uint32_t>& button = button_history[0];
    std::atomic<int32_t> wheel_notches{0};
    std::atomic<uint32_t> key_history[256] = {};
    std::atomic<uint32_t>& key = key_history[0];
    std::atomic<bool> is_closed{true};
    std::atomic<bool> is_resized{false};
    std::atomic<bool> is_moved{false};
    std::atomic<bool> has_event{false};
    double norm_min = 0.0;
    double norm_max = 0.0;
    uint32_t frame_timer = 0;
    platform::ClientCreate client_create;
    platform::BitmapInfo bitmap_info;
    uint32_t* buffer = nullptr;
    platform::DisplayMode saved_mode;
    std::unique_ptr<platform::Window> window;
    std::unique_ptr<platform::Window> background_window;
    // The window that paint() presents to: `window` itself.
    platform::Window* device_context = nullptr;
    std::thread thread;
    SignalEvent created_event;
    std::mutex mutex;
    std::atomic<bool> cursor_visible{true};

    // --- How the window closed ------------------------------------------------

    /// Set together with `is_closed` when the window was lost rather than
    /// closed by the user: the window system went away (the X server ended,
    /// the connection broke) or another program destroyed the window. A lost
    /// display stays closed: its window thread has ended, move() does not
    /// show it again and wait() returns at once. Cleared when a window opens.
    std::atomic<bool> is_lost{false};

    TavikDisplay() = default;
    // Opens a display sized to the image (a volume shows its three centre
    // slices), shows the image and returns once the window exists.
    TavikDisplay(const Tavik<unsigned char>& image, const char* title, uint32_t normalization = 0,
                 uint32_t events = 3, bool is_fullscreen = false, bool is_closed = false);
    TavikDisplay(const TavikDisplay&) = delete;
    TavikDisplay& operator=(const TavikDisplay&) = delete;
    ~TavikDisplay();

    // A new window with a buffer of width x height pixels, not cleared.
    TavikDisplay& assign(uint32_t width, uint32_t height, const char* title, uint32_t normalization = 0,
                         uint32_t events = 3, bool is_fullscreen = false, bool is_closed = false);
    // Closes the window, ends its thread, leaves full screen, frees all.
    TavikDisplay& reset();

    // --- Rendering (display/render.cpp) ---------------------------------------

    TavikDisplay& display(const Tavik<unsigned char>& image);
    TavikDisplay& _render_image(const Tavik<unsigned char>& image);
    TavikDisplay& paint();
    // Nearest-neighbour copy of a source_width x source_height pixel array
    // into a target_width x target_height one.
    static void rescale_buffer(const uint32_t* source, uint32_t source_width, uint32_t source_height,
                               uint32_t* target, uint32_t target_width, uint32_t target_height);

    // --- Geometry, title, full screen (display/geometry.cpp) ------------------

    // Negative sizes are percentages of the buffer's size.
    TavikDisplay& resize(int width, int height, bool redraw = true);
    // Places the client area's top-left corner; shows a closed display,
    // unless its window was lost (see is_lost), which leaves it as it is.
    TavikDisplay& move(int x, int y);
    TavikDisplay& update_window_position();
    // printf-style; the text is truncated to 1023 characters.
    TavikDisplay& set_title(const char* format, ...) __attribute__((format(printf, 2, 3)));
    static uint32_t screen_width();
    static uint32_t screen_height();
    void enter_fullscreen();

    // --- Waiting (display/wait.cpp) -------------------------------------------

    // Returns once this display has recorded input after the call began; at
    // once when the display is closed or records no input.
    TavikDisplay& wait();

    // --- Cursor control for the game (display/cursor.cpp) ---------------------

    // Moves the pointer to (x, y) of the client area and stores it as the
    // mouse position; nothing on a closed display or a negative coordinate.
    TavikDisplay& set_mouse(int x, int y);
    TavikDisplay& show_mouse();
    TavikDisplay& hide_mouse();

private:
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
    void signal();
    void clear_histories();
    void shift_history(std::atomic<uint32_t>* history);
    // The display mutex when the display has a window thread, else nothing.
    std::unique_lock<std::mutex> lock_buffer();

    // What made the window thread fail to create its window, for the creator.
    std::exception_ptr window_thread_failure;
};

}  // namespace tavik_library
