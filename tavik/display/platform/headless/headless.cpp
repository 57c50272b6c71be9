// The in-memory screen: its windows, pointer and display modes.
#include "tavik/display/platform/headless/headless.h"

#include <algorithm>
#include <cstring>

#include "tavik/display/platform/clamp_p.h"
#include "tavik/display/platform/headless/headless_screen_p.h"

namespace tavik_library::platform::headless {

namespace {

// Borders of a framed window, as a desktop theme might draw them, so the
// display's frame arithmetic has something to do.
constexpr FrameExtents framed_extents{8, 31, 8, 8};

}  // namespace

// Simulates a desktop in memory: one screen for the whole process, and windows that register with
// it and each own an event queue. Calls that change a window's or the screen's state do so first,
// under the mutex that guards it, and then post an event, which the window's thread takes out
// through next_event(). Many calls wait until that event is handled, so no mutex may be held
// across such a wait: the handler may call present() or a getter, which lock the window's mutex.
// Presented pixels are copied in and can be read back.
Screen& screen() {
    static Screen instance;
    return instance;
}

void select(uint32_t screen_width, uint32_t screen_height) {
    select_backend(Backend::headless);
    Screen& s = screen();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.modes = {DisplayMode{display_mode_record_size, 32, screen_width, screen_height, 60}};
    s.current = s.modes[0];
    s.mode_changes = 0;
    s.pointer_x = 0;
    s.pointer_y = 0;
    s.suggested_scale = 1;
}

FrameExtents headless_frame_extents() { return framed_extents; }

HeadlessWindow* headless_window(Window& window) { return dynamic_cast<HeadlessWindow*>(&window); }

void set_modes(const std::vector<DisplayMode>& modes) {
    Screen& s = screen();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.modes = modes;
    // The record size is filled in here, so callers may leave it unset in the modes they pass.
    for (DisplayMode& mode : s.modes) mode.size = display_mode_record_size;
    // An empty list leaves the current mode as it was, while headless_enumerate_mode() then fails
    // from index 0 on.
    if (!s.modes.empty()) s.current = s.modes[0];
}

// The mode need not be one of the listed modes, and mode_changes does not count it, unlike a
// switch through headless_change_mode().
void set_current_mode(const DisplayMode& mode) {
    Screen& s = screen();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.current = mode;
    s.current.size = display_mode_record_size;
}

DisplayMode mode() {
    Screen& s = screen();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.current;
}

uint32_t mode_changes() {
    Screen& s = screen();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.mode_changes;
}

int32_t pointer_x() {
    Screen& s = screen();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.pointer_x;
}

int32_t pointer_y() {
    Screen& s = screen();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.pointer_y;
}

uint32_t window_count() {
    Screen& s = screen();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Hidden and lost windows count too: a window leaves the list for good only in its destructor.
    return static_cast<uint32_t>(s.windows.size());
}

bool headless_current_mode(DisplayMode& mode) {
    Screen& s = screen();
    std::lock_guard<std::mutex> lock(s.mutex);
    mode = s.current;
    return true;
}

bool headless_enumerate_mode(uint32_t index, DisplayMode& mode) {
    Screen& s = screen();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Past the end, `mode` stays untouched, so a caller can count up from 0 until the call returns
    // false.
    if (index >= s.modes.size()) return false;
    mode = s.modes[index];
    return true;
}

void headless_change_mode(const DisplayMode& mode) {
    Screen& s = screen();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.current = mode;
    // Counts each call, even one that sets the mode already in use.
    ++s.mode_changes;
}

// --- Bursts -------------------------------------------------------------------

Burst::Burst(HeadlessWindow& window) : window_(window) { window_.events_.hold(); }

Burst::~Burst() {
    // The release comes first, so that the wait covers the events that were held back.
    window_.events_.release();
    window_.events_.wait_handled();
}

// --- The window's queue ---------------------------------------------------------

HeadlessWindow::~HeadlessWindow() {
    // The queue closes before the window leaves the screen, which lets a thread waiting in
    // next_event() come to its end.
    quit();
    Screen& s = screen();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Done under the screen's mutex because warp_pointer() holds it while it searches the list and
    // posts to a window it found there. A window that was never created is not in the list, and
    // nothing is erased.
    s.windows.erase(std::remove(s.windows.begin(), s.windows.end(), this), s.windows.end());
}

// Stamps a copy of the event with the modifiers held at this moment, so a key released while the
// event is still queued does not alter it. The inner block gives the mutex up before the push and
// the wait.
void HeadlessWindow::post(const Event& event, bool wait_until_handled) {
    Event held = event;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        held.modifiers = modifiers_;
    }
    const uint64_t mark = events_.push(held);
    if (wait_until_handled) events_.wait_handled(mark);
}

void HeadlessWindow::settle() { events_.wait_handled(); }

void HeadlessWindow::begin_event_loop() { events_.begin(); }

bool HeadlessWindow::next_event(Event& event) {
    // A lost window's loop ends once its close has been handled.
    if (lost_close_taken_) {
        // Reached one call after the lost close was handed out, so the window thread has had its
        // turn to handle that close before the queue ends.
        events_.end();
        return false;
    }
    if (!events_.wait_take(event)) return false;
    // Only a close that carries close_lost ends the loop this way; after a close with another
    // code, the loop goes on reading.
    lost_close_taken_ = event.kind == EventKind::close && event.code == close_lost;
    return true;
}

void HeadlessWindow::observe_runs(RunObserver observer) { events_.observe_runs(std::move(observer)); }

void HeadlessWindow::quit() { events_.close(); }

// --- The platform side ------------------------------------------------------------

FrameExtents HeadlessWindow::extents() const { return framed_ ? framed_extents : FrameExtents{}; }

void HeadlessWindow::create(const WindowSpec& spec) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        created_ = true;
        // Must be set before extents() is called below, which picks the borders by framed_.
        framed_ = spec.framed;
        visible_ = spec.visible;
        caption_ = spec.caption ? spec.caption : "";
        const FrameExtents e = extents();
        // A framed window at the default place cascades from the corner.
        const int32_t outer_x = spec.framed && spec.default_position ? 24 : spec.x;
        // A frameless window uses the position in the spec even if it asks for the default one.
        const int32_t outer_y = spec.framed && spec.default_position ? 24 : spec.y;
        client_x_ = outer_x + e.left;
        client_y_ = outer_y + e.top;
        // The spec gives outer sizes, the window stores client sizes: an outer width of 816 with
        // borders of 16 in all leaves 800.
        client_width_ = spec.outer_width - static_cast<uint32_t>(e.left + e.right);
        client_height_ = spec.outer_height - static_cast<uint32_t>(e.top + e.bottom);
    }
    {
        Screen& s = screen();
        std::lock_guard<std::mutex> lock(s.mutex);
        s.windows.push_back(this);
    }
    // Queued without a wait, so create() can return before any loop reads the queue.
    if (spec.visible) post({EventKind::paint}, false);
}

void HeadlessWindow::show(bool visible) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        visible_ = visible;
    }
    // Hiding posts no event and keeps the window's place in the stack. Showing moves it to the top
    // and asks for a paint, even if it was visible already.
    if (!visible) return;
    Screen& s = screen();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.windows.erase(std::remove(s.windows.begin(), s.windows.end(), this), s.windows.end());
        s.windows.push_back(this);
    }
    post({EventKind::paint}, false);
}

// The sums are done in 64 bits and then clamped, so a client area near the limits of int32_t
// cannot overflow.
Rect HeadlessWindow::outer_rect() {
    std::lock_guard<std::mutex> lock(mutex_);
    const FrameExtents e = extents();
    return {clamp_to<int32_t>(int64_t{client_x_} - e.left), clamp_to<int32_t>(int64_t{client_y_} - e.top),
            clamp_to<int32_t>(int64_t{client_x_} + client_width_ + e.right),
            clamp_to<int32_t>(int64_t{client_y_} + client_height_ + e.bottom)};
}

void HeadlessWindow::set_outer_position(int32_t x, int32_t y) {
    Event event{EventKind::move};
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const FrameExtents e = extents();
        const int32_t new_x = clamp_to<int32_t>(int64_t{x} + e.left);
        const int32_t new_y = clamp_to<int32_t>(int64_t{y} + e.top);
        // A position that changes nothing posts no event. The comparison uses client coordinates
        // after clamping, which are also what the event carries: an outer x of 100 with a left
        // border of 8 gives 108.
        if (client_x_ == new_x && client_y_ == new_y) return;
        client_x_ = new_x;
        client_y_ = new_y;
        event.x = client_x_;
        event.y = client_y_;
    }
    post(event, true);
}

void HeadlessWindow::set_outer_size(uint32_t width, uint32_t height) {
    Event event{EventKind::size};
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const FrameExtents e = extents();
        // Signed 64-bit arithmetic keeps a size smaller than the borders from wrapping round: 10
        // less 8 and 8 reaches the clamp as -6, not as a huge unsigned number.
        const uint32_t w = clamp_size_to<uint32_t>(int64_t{width} - e.left - e.right);
        const uint32_t h = clamp_size_to<uint32_t>(int64_t{height} - e.top - e.bottom);
        if (client_width_ == w && client_height_ == h) return;
        client_width_ = w;
        client_height_ = h;
        event.width = w;
        event.height = h;
    }
    post(event, true);
}

void HeadlessWindow::set_caption(const char* caption) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A std::string must not be built from a null pointer, so null becomes an empty caption.
    caption_ = caption ? caption : "";
}

void HeadlessWindow::raise_and_focus() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Nothing sets this back to false, and other windows keep their own flag, so it records
        // that focus was given once, not who has it now.
        focused_ = true;
    }
    Screen& s = screen();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.windows.erase(std::remove(s.windows.begin(), s.windows.end(), this), s.windows.end());
    s.windows.push_back(this);
}

void HeadlessWindow::set_cursor_visible(bool visible) {
    std::lock_guard<std::mutex> lock(mutex_);
    cursor_visible_ = visible;
}

// Takes screen coordinates and finds the window that gets the motion, which may be another one
// than this. Only a motion sent to this window is waited for, and only after the screen's mutex is
// released.
void HeadlessWindow::warp_pointer(int32_t x, int32_t y) {
    HeadlessWindow* target = nullptr;
    Event event{EventKind::mouse_move};
    {
        Screen& s = screen();
        std::lock_guard<std::mutex> lock(s.mutex);
        s.pointer_x = x;
        s.pointer_y = y;
        // The topmost visible window under the pointer sees the motion.
        for (auto w = s.windows.rbegin(); w != s.windows.rend() && !target; ++w) {
            // Taken inside the screen's mutex, so no code may lock the two the other way round. It
            // is released at the end of each pass, before post() locks the same mutex again.
            std::lock_guard<std::mutex> window_lock((*w)->mutex_);
            // Left and top edges are inside, right and bottom edges outside: a client area at x
            // 100 with width 50 takes 100 to 149. The 64-bit sums cannot overflow.
            if ((*w)->visible_ && x >= (*w)->client_x_ && y >= (*w)->client_y_ &&
                int64_t{x} < int64_t{(*w)->client_x_} + (*w)->client_width_ &&
                int64_t{y} < int64_t{(*w)->client_y_} + (*w)->client_height_) {
                target = *w;
                event.x = x - (*w)->client_x_;
                event.y = y - (*w)->client_y_;
            }
        }
        // Posted while the screen's mutex is still held, so the target cannot finish its
        // destructor in between.
        if (target) target->post(event, false);
    }
    // Returns once this window's thread has handled the motion, so it cannot
    // land later over the position the program sets next.
    if (target == this) settle();
}

void HeadlessWindow::send_set_cursor() { post({EventKind::set_cursor}, true); }

// The copy lands half a page from its source modulo 4096. Two large blocks
// of the same size lie 16 bytes apart modulo a page, and a copy whose stores
// trail its loads by a few bytes modulo 4096 stalls each load on a store it
// only seems to depend on (4K aliasing): ten times slower than a memcpy.
void HeadlessWindow::present(const uint32_t* pixels, uint32_t width, uint32_t height) {
    std::lock_guard<std::mutex> lock(mutex_);
    const size_t count = static_cast<size_t>(width) * height;
    constexpr size_t page_values = 4096 / sizeof(uint32_t);
    // One spare page of values leaves room for the offset, which is at most 1023. The buffer grows
    // but never shrinks, so pixels_count_ records how much of it is in use.
    if (pixels_storage_.size() < count + page_values) pixels_storage_.assign(count + page_values, 0);
    // Must follow the resize above, which may move the storage. The unsigned difference may wrap,
    // which does no harm as only its value modulo 4096 is used.
    const uintptr_t apart = reinterpret_cast<uintptr_t>(pixels) - reinterpret_cast<uintptr_t>(pixels_storage_.data());
    // With the source 16 bytes past the storage modulo a page, (16 + 2048) & 4095 is 2064 bytes,
    // or 516 values, and the copy starts 2048 bytes from the source modulo 4096.
    pixels_offset_ = ((apart + 2048) & 4095) / sizeof(uint32_t);
    std::copy(pixels, pixels + count, pixels_storage_.data() + pixels_offset_);
    pixels_count_ = count;
    presented_width_ = width;
    presented_height_ = height;
    ++present_count_;
}

// --- The user -----------------------------------------------------------------------

void HeadlessWindow::move_pointer(int32_t x, int32_t y) {
    int32_t screen_x, screen_y;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Only the screen pointer is clamped; the event carries x and y as given. It goes to this
        // window even if another covers the point, as no search like the one in warp_pointer()
        // takes place.
        screen_x = clamp_to<int32_t>(int64_t{client_x_} + x);
        screen_y = clamp_to<int32_t>(int64_t{client_y_} + y);
    }
    {
        Screen& s = screen();
        std::lock_guard<std::mutex> lock(s.mutex);
        s.pointer_x = screen_x;
        s.pointer_y = screen_y;
    }
    Event event{EventKind::mouse_move};
    event.x = x;
    event.y = y;
    post(event, true);
}

void HeadlessWindow::post_code(EventKind kind, uint32_t code) {
    Event event{kind};
    event.code = code;
    post(event, true);
}

void HeadlessWindow::press_button(Button button) { post_code(EventKind::button_down, button); }

void HeadlessWindow::release_button(Button button) { post_code(EventKind::button_up, button); }

namespace {

// The modifier bit that a key code holds down, 0 for other keys.
uint32_t modifier_of(uint32_t code) {
    switch (code) {
    case 16: return modifier_shift;
    case 17: return modifier_control;
    case 18: return modifier_alt;
    // With 0, setting or clearing the bits in press_key() and release_key() changes nothing.
    default: return 0;
    }
}

}  // namespace

void HeadlessWindow::press_key(uint32_t code) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set before the event is posted, so the key_down of Shift already carries the Shift bit.
        modifiers_ |= modifier_of(code);
    }
    post_code(EventKind::key_down, code);
}

// Leaves modifiers_ alone, since the first press has set any bit the key holds.
void HeadlessWindow::repeat_key(uint32_t code) {
    Event event{EventKind::key_down};
    event.code = code;
    event.repeat = true;
    post(event, true);
}

void HeadlessWindow::release_key(uint32_t code) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Cleared before the event is posted, so the key_up of Shift no longer carries the Shift
        // bit.
        modifiers_ &= ~modifier_of(code);
    }
    post_code(EventKind::key_up, code);
}

void HeadlessWindow::type(uint32_t code_point) { post_code(EventKind::text, code_point); }

void HeadlessWindow::turn_wheel(int32_t delta) {
    Event event{EventKind::wheel};
    event.delta = delta;
    post(event, true);
}

void HeadlessWindow::resize(uint32_t width, uint32_t height) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Stores the client size as given, with no borders taken off, and posts the event even if
        // the size is the same, unlike set_outer_size().
        client_width_ = width;
        client_height_ = height;
    }
    Event event{EventKind::size};
    event.width = width;
    event.height = height;
    post(event, true);
}

void HeadlessWindow::move(int32_t x, int32_t y) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        client_x_ = x;
        client_y_ = y;
    }
    Event event{EventKind::move};
    event.x = x;
    event.y = y;
    post(event, true);
}

// Only delivers the request: the window stays visible and on the screen until the display acts on
// it.
void HeadlessWindow::close() { post({EventKind::close}, true); }

void HeadlessWindow::lose() {
    Event event{EventKind::close};
    event.code = close_lost;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Hidden from here on, so warp_pointer() passes over it, though it stays in the screen's
        // list until it is destroyed.
        visible_ = false;
    }
    post(event, true);
}

// Waits for the paint to be handled, unlike the paints that create() and show() queue.
void HeadlessWindow::expose() { post({EventKind::paint}, true); }

// --- Inspection -------------------------------------------------------------------

std::vector<uint32_t> HeadlessWindow::pixels() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Before the first present() both offset and count are 0, and the result is empty.
    const uint32_t* first = pixels_storage_.data() + pixels_offset_;
    return std::vector<uint32_t>(first, first + pixels_count_);
}

// Each getter returns a copy made under the mutex. Two calls in a row are two separate locks, so a
// present() or resize() may fall between reading a width and reading a height.
#define TAVIK_HEADLESS_GETTER(type, name, member) \
    type HeadlessWindow::name() {                 \
        std::lock_guard<std::mutex> lock(mutex_); \
        return member;                            \
    }
TAVIK_HEADLESS_GETTER(uint32_t, presented_width, presented_width_)
TAVIK_HEADLESS_GETTER(uint32_t, presented_height, presented_height_)
TAVIK_HEADLESS_GETTER(uint32_t, present_count, present_count_)
TAVIK_HEADLESS_GETTER(std::string, caption, caption_)
TAVIK_HEADLESS_GETTER(bool, visible, visible_)
TAVIK_HEADLESS_GETTER(bool, framed, framed_)
TAVIK_HEADLESS_GETTER(bool, cursor_visible, cursor_visible_)
TAVIK_HEADLESS_GETTER(int32_t, client_x, client_x_)
TAVIK_HEADLESS_GETTER(int32_t, client_y, client_y_)
TAVIK_HEADLESS_GETTER(uint32_t, client_width, client_width_)
TAVIK_HEADLESS_GETTER(uint32_t, client_height, client_height_)
TAVIK_HEADLESS_GETTER(bool, focused, focused_)
#undef TAVIK_HEADLESS_GETTER

}  // namespace tavik_library::platform::headless
