// The headless backend: an in-memory screen with windows, a pointer and
// display modes, and calls that play the user.
#pragma once

/// \file
/// The headless backend: an in-memory screen with windows, a pointer and a keyboard.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "tavik/display/platform/event_queue.h"
#include "tavik/display/platform/platform.h"

namespace tavik_library::platform::headless {

class HeadlessWindow;

/// The largest window the in-memory screen holds: 32767 pixels per side, as
/// on X11, and 2^26 pixels (256 MiB of pixels) in all, so that each copy a
/// window keeps stays within reach of a test machine.
inline constexpr WindowLimits window_limits{32767, uint64_t{1} << 26};

/// Selects the headless backend for the displays opened from now on
/// (platform::select_backend(Backend::headless)) and gives it a fresh
/// screen: no windows, the pointer at (0, 0), one mode of the given size at
/// 32 bits. The whole display runs on it unchanged: each window has an event
/// queue that the display's window thread reads.
void select(uint32_t screen_width = 1280, uint32_t screen_height = 1024);

/// A window as the headless backend's own; null when it is another
/// backend's. (For a display's window, see display/headless_display.h.)
HeadlessWindow* headless_window(Window& window);

/// Replaces the screen's modes; the first is the current one.
void set_modes(const std::vector<DisplayMode>& modes);
/// The mode the screen is in, as if set before the program started.
void set_current_mode(const DisplayMode& mode);
/// The current mode.
DisplayMode mode();
/// How many times the program switched modes since select().
uint32_t mode_changes();
/// The pointer's x on the screen.
int32_t pointer_x();
/// The pointer's y on the screen.
int32_t pointer_y();
/// Windows created and not yet destroyed.
uint32_t window_count();
/// The scale the screen suggests (select() makes it 1); any value is kept,
/// and the display keeps what it reports between 1 and 8.
void set_suggested_scale(uint32_t scale);

/// The mouse buttons, as the display records them.
enum Button : uint32_t {
    left = 1,    ///< The left button.
    right = 2,   ///< The right button.
    middle = 4,  ///< The middle button.
};

/// Holds back the events of one window from its construction to its
/// destruction, so the window thread sees the whole burst at once.
class Burst {
public:
    /// Holds back the events of `window` from now on.
    explicit Burst(HeadlessWindow& window);
    /// Hands the events held back to the window thread.
    ~Burst();
    Burst(const Burst&) = delete;
    Burst& operator=(const Burst&) = delete;

private:
    HeadlessWindow& window_;
};

/// A window on the in-memory screen: what the user does to it, played by
/// the program, and what it shows, read back.
///
/// The user calls (press_key(), move_pointer(), resize() ...) queue the
/// event the platform would deliver and, when the window's display records
/// input, return once its window thread has handled it. Inside a Burst they
/// only queue, and the window thread sees the whole burst when the Burst
/// ends.
class HeadlessWindow final : public Window {
public:
    /// A window not yet created.
    HeadlessWindow() = default;
    /// Takes the window off the screen.
    ~HeadlessWindow() override;

    // --- What the user does ------------------------------------------------

    /// Moves the pointer to client coordinates (x, y), and the screen pointer with it.
    void move_pointer(int32_t x, int32_t y);
    /// Presses a mouse button.
    void press_button(Button button);
    /// Releases a mouse button.
    void release_button(Button button);
    /// Presses and releases a mouse button.
    void click(Button button) { press_button(button); release_button(button); }
    /// Presses a key, by its Windows virtual-key code. Shift (16), Control
    /// (17) and Alt (18) stay held, for the events that follow, until released.
    void press_key(uint32_t code);
    /// Releases a key, by its Windows virtual-key code.
    void release_key(uint32_t code);
    /// A held key's press repeated, as the keyboard's auto-repeat sends it:
    /// a key_down flagged as a repeat.
    void repeat_key(uint32_t code);
    /// The text a key press typed: one Unicode character, as a layout gives
    /// it after the press's key_down.
    void type(uint32_t code_point);
    /// Turns the wheel by `delta` 120ths of a notch, positive away from the user.
    void turn_wheel(int32_t delta);
    /// Sets the client size, as a user drags the border.
    void resize(uint32_t width, uint32_t height);
    /// Moves the client area's top-left corner, as a user drags the window.
    void move(int32_t x, int32_t y);
    /// Closes the window, as a user does with its close button.
    void close();
    /// Takes the window away, as when the window system goes away or another
    /// program destroys it: a close the display did not ask for, after which
    /// its window thread ends.
    void lose();
    /// An expose: the window asks to be painted.
    void expose();

    // --- What the screen shows ----------------------------------------------

    /// The last presented pixels, presented_width() x presented_height(),
    /// 0x00RRGGBB, top row first.
    std::vector<uint32_t> pixels();
    /// The width of the last presented pixels.
    uint32_t presented_width();
    /// The height of the last presented pixels.
    uint32_t presented_height();
    /// How many times pixels were presented.
    uint32_t present_count();
    /// The caption.
    std::string caption();
    /// Whether the window is shown.
    bool visible();
    /// Whether the window has a frame.
    bool framed();
    /// Whether the pointer shows over the window.
    bool cursor_visible();
    /// The client area's left edge on the screen.
    int32_t client_x();
    /// The client area's top edge on the screen.
    int32_t client_y();
    /// The client area's width.
    uint32_t client_width();
    /// The client area's height.
    uint32_t client_height();
    /// Whether the window was raised and focused at least once.
    bool focused();

    /// Waits until the window thread has handled every queued event.
    void settle();

    // --- The platform side ----------------------------------------------------
    // The display's interface to its window, left out of the reference.
    /// \cond internal
    void create(const WindowSpec& spec) override;
    void begin_event_loop() override;
    bool next_event(Event& event) override;
    void observe_runs(RunObserver observer) override;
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
    /// \endcond

private:
    friend class Burst;
    // Queues an event; from another thread than the window's, waits until
    // it has been handled (unless a burst holds events back).
    void post(const Event& event, bool wait_until_handled);
    // A button or key event carrying `code`, handled before returning.
    void post_code(EventKind kind, uint32_t code);
    FrameExtents extents() const;

    EventQueue events_;
    // The lost window's close was handed out: the loop ends. Window thread only.
    bool lost_close_taken_ = false;

    std::mutex mutex_;  // guards what follows
    bool created_ = false;
    bool framed_ = true;
    bool visible_ = false;
    bool focused_ = false;
    bool cursor_visible_ = true;
    uint32_t modifiers_ = 0;  // held by press_key, for every event posted
    std::string caption_;
    int32_t client_x_ = 0;
    int32_t client_y_ = 0;
    uint32_t client_width_ = 0;
    uint32_t client_height_ = 0;
    // The last presented pixels: pixels_count_ values from pixels_offset_,
    // placed as present() explains.
    std::vector<uint32_t> pixels_storage_;
    size_t pixels_offset_ = 0;
    size_t pixels_count_ = 0;
    uint32_t presented_width_ = 0;
    uint32_t presented_height_ = 0;
    uint32_t present_count_ = 0;
};

}  // namespace tavik_library::platform::headless
