// The headless backend: an in-memory screen with windows, a pointer and a
// list of display modes, all inspectable, and calls that play the user.
//
// Select it before opening displays: platform::select_backend(Backend::headless)
// or headless::select(), which also gives a fresh screen. The whole display
// runs on it unchanged: each window has an event queue that the display's
// window thread reads.
//
// The user calls (press_key, move_pointer, resize ...) queue the event the
// platform would deliver and, when the window's display records input, return
// once its window thread has handled it. Inside a Burst they only queue, and
// the window thread sees the whole burst when the Burst ends.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "display/platform/event_queue.h"
#include "display/platform/platform.h"

namespace tavik_library {
class TavikDisplay;
}

namespace tavik_library::platform::headless {

class HeadlessWindow;

// Selects the backend and clears the screen: no windows, the pointer at
// (0, 0), one mode of the given size at 32 bits.
void select(uint32_t screen_width = 1280, uint32_t screen_height = 1024);

// The window of a display, and its full-screen backdrop; null when none.
HeadlessWindow* window_of(const TavikDisplay& display);
HeadlessWindow* backdrop_of(const TavikDisplay& display);

// Screen and modes.
void set_modes(const std::vector<DisplayMode>& modes);  // the first is current
// The mode the screen is in, as if set before the program started.
void set_current_mode(const DisplayMode& mode);
DisplayMode mode();                                       // the current one
uint32_t mode_changes();                                  // switches so far
int32_t pointer_x();
int32_t pointer_y();
// Windows created and not yet destroyed.
uint32_t window_count();
// The scale the screen suggests (select() makes it 1); any value is kept,
// and the display keeps what it reports between 1 and 8.
void set_suggested_scale(uint32_t scale);

enum Button : uint32_t { left = 1, right = 2, middle = 4 };

// Holds back the events of one window until it ends.
class Burst {
public:
    explicit Burst(HeadlessWindow& window);
    ~Burst();
    Burst(const Burst&) = delete;
    Burst& operator=(const Burst&) = delete;

private:
    HeadlessWindow& window_;
};

class HeadlessWindow final : public Window {
public:
    HeadlessWindow() = default;
    ~HeadlessWindow() override;

    // --- What the user does ------------------------------------------------
    // Pointer to client coordinates (x, y); also moves the screen pointer.
    void move_pointer(int32_t x, int32_t y);
    void press_button(Button button);
    void release_button(Button button);
    void click(Button button) { press_button(button); release_button(button); }
    // Windows virtual-key codes.
    void press_key(uint32_t code);
    void release_key(uint32_t code);
    // In 120ths of a notch, positive away from the user.
    void turn_wheel(int32_t delta);
    // Client size and client position, as a user drags them.
    void resize(uint32_t width, uint32_t height);
    void move(int32_t x, int32_t y);
    void close();
    // The window is taken away, as when the window system goes away or
    // another program destroys it: a close the display did not ask for,
    // after which its window thread ends.
    void lose();
    // An expose: the window asks to be painted.
    void expose();

    // --- What the screen shows ----------------------------------------------
    // The last presented pixels, presented_width() x presented_height().
    std::vector<uint32_t> pixels();
    uint32_t presented_width();
    uint32_t presented_height();
    uint32_t present_count();
    std::string caption();
    bool visible();
    bool framed();
    bool cursor_visible();
    // Client area on the screen.
    int32_t client_x();
    int32_t client_y();
    uint32_t client_width();
    uint32_t client_height();
    // Raised and focused at least once.
    bool focused();

    // Waits until the window thread has handled every queued event.
    void settle();

    // --- The platform side ----------------------------------------------------
    void create(const WindowSpec& spec) override;
    void begin_event_loop() override;
    bool next_event(Event& event) override;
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
