// Windows on an X server through XCB.
//
// Each window has a connection of its own. Its window thread reads the
// connection and a wake-up descriptor; other threads post the requests that
// must be handled like a message sent to a window (moves, resizes, showing,
// the cursor query) and wait until the window thread has carried them out
// and handled the events they caused. Drawing and other one-way requests go
// straight to the connection, which XCB serialises.
//
// Any call that talks to the server may read the events that arrive meanwhile
// into XCB's own queue, whichever thread makes it; the socket then no longer
// holds them and poll() would not wake for them. So every call from another
// thread wakes the window thread when it is done (flush_and_wake), and the
// window thread empties XCB's queue before it sleeps.
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <bitset>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tavik/display/platform/clamp_p.h"
#include "tavik/display/platform/latin1_p.h"
#include "tavik/display/platform/event_queue.h"
#include "tavik/display/platform/request_queue.h"
#include "tavik/display/platform/x11/keymap_p.h"
#include "tavik/display/platform/x11/x11_connection_p.h"
#include "tavik/display/platform/x11/x11.h"
#include "tavik/display/platform/x11/x11_keyboard_p.h"
#include "tavik/display/platform/x11/x11_p.h"
#include "tavik/display/platform/x11/x11_screen_scale_p.h"
#include "tavik/display/platform/x11/x11_shm_frames_p.h"

// The XKB header names a field `explicit`, which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

namespace tavik_library::platform::x11 {

namespace {

// WM_NORMAL_HINTS: a WM_SIZE_HINTS of 18 values, the flags first and the
// window gravity last; the flags that say which values hold.
constexpr uint32_t size_hints_length = 18;
constexpr uint32_t size_hints_gravity = 17;
constexpr uint32_t size_hint_user_position = 1 << 0;
constexpr uint32_t size_hint_program_position = 1 << 2;
constexpr uint32_t size_hint_window_gravity = 1 << 9;

xcb_atom_t intern(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

std::string display_name() {
    const char* name = std::getenv("DISPLAY");
    return name && *name ? std::string("\"") + name + "\"" : std::string("not set");
}

// The modifier bits of an event's core key and button mask: Shift, Control,
// Mod1 (Alt) and Mod5 (AltGr in the usual keymaps).
uint32_t modifiers_of(uint16_t state) {
    uint32_t bits = 0;
    if (state & XCB_MOD_MASK_SHIFT) bits |= modifier_shift;
    if (state & XCB_MOD_MASK_CONTROL) bits |= modifier_control;
    if (state & (XCB_MOD_MASK_1 | XCB_MOD_MASK_5)) bits |= modifier_alt;
    return bits;
}

// One round trip: every event the server produced before it has arrived.
void sync(xcb_connection_t* c) { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }

}  // namespace

class X11Window final : public Window {
public:
    X11Window(xcb_connection_t* connection, xcb_screen_t* screen) : c_(connection), screen_(screen) {
        // Allocated before the descriptor, which a throw here would leak.
        shm_ = std::make_unique<ShmFrames>(c_, screen_->root_depth, [this] { wake(); });
        wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        const xcb_setup_t* setup = xcb_get_setup(c_);
        swap_bytes_ = setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST;
        // In 4-byte units; a request over it would close the connection.
        max_request_bytes_ = size_t{xcb_get_maximum_request_length(c_)} * 4;
    }

    ~X11Window() override {
        shm_.reset();  // detaches its segments while the connection is open
        if (keysyms_) xcb_key_symbols_free(keysyms_);
        if (window_) xcb_destroy_window(c_, window_);
        xcb_flush(c_);
        xcb_disconnect(c_);
        if (wake_fd_ >= 0) close(wake_fd_);
    }

    uint32_t id() const { return window_; }
    bool lost() { return xcb_connection_has_error(c_) != 0; }
    ShmFrames& shm() { return *shm_; }

    // --- Making the window ---------------------------------------------------

    void create(const WindowSpec& spec) override {
        window_ = xcb_generate_id(c_);
        // The protocol carries positions in 16 signed bits and sizes in 16
        // unsigned ones (at least 1).
        const int16_t x = spec.default_position ? 0 : clamp_to<int16_t>(spec.x);
        const int16_t y = spec.default_position ? 0 : clamp_to<int16_t>(spec.y);
        // The outer size is the client area's: the frame, when a window
        // manager adds one, lies outside the window and is not counted
        // (frame_extents() is empty).
        const uint16_t w = clamp_size_to<uint16_t>(int64_t{spec.outer_width});
        const uint16_t h = clamp_size_to<uint16_t>(int64_t{spec.outer_height});
        const uint32_t event_mask = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                                    XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE |
                                    XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                    XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_FOCUS_CHANGE;
        const uint32_t values[] = {screen_->black_pixel, XCB_GRAVITY_STATIC, event_mask};
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen_->root, x, y, w, h, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_WIN_GRAVITY | XCB_CW_EVENT_MASK, values);
        client_x_ = x;
        client_y_ = y;
        client_width_ = w;
        client_height_ = h;

        wm_protocols_ = intern(c_, "WM_PROTOCOLS");
        wm_delete_window_ = intern(c_, "WM_DELETE_WINDOW");
        utf8_string_ = intern(c_, "UTF8_STRING");
        net_wm_name_ = intern(c_, "_NET_WM_NAME");
        set_caption_now(spec.caption ? spec.caption : " ");
        static const char wm_class[] = "tavik\0Tavik";
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            sizeof wm_class, wm_class);
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, wm_protocols_, XCB_ATOM_ATOM, 32, 1,
                            &wm_delete_window_);
        // Size hints: position as given, static gravity.
        uint32_t hints[size_hints_length] = {};
        hints[0] = (spec.default_position ? 0u : size_hint_user_position | size_hint_program_position) |
                   size_hint_window_gravity;
        hints[size_hints_gravity] = XCB_GRAVITY_STATIC;
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS,
                            32, size_hints_length, hints);
        if (!spec.framed) {
            // No decorations: flags (decorations), functions, decorations 0, ...
            const uint32_t motif[5] = {2, 0, 0, 0, 0};
            const xcb_atom_t motif_hints = intern(c_, "_MOTIF_WM_HINTS");
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, motif_hints, motif_hints, 32, 5, motif);
            // One that covers the screen asks a window manager, where one
            // runs, to keep panels and docks off it.
            if (spec.x == 0 && spec.y == 0 && spec.outer_width == screen_->width_in_pixels &&
                spec.outer_height == screen_->height_in_pixels) {
                const xcb_atom_t fullscreen = intern(c_, "_NET_WM_STATE_FULLSCREEN");
                xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, intern(c_, "_NET_WM_STATE"), XCB_ATOM_ATOM,
                                    32, 1, &fullscreen);
            }
        }

        // An invisible cursor, defined on the window while the cursor is hidden.
        // A new pixmap's contents are undefined: clear it, or its one pixel
        // may show.
        const xcb_pixmap_t pixmap = xcb_generate_id(c_);
        xcb_create_pixmap(c_, 1, pixmap, window_, 1, 1);
        const xcb_gcontext_t clear = xcb_generate_id(c_);
        const uint32_t zero = 0;
        xcb_create_gc(c_, clear, pixmap, XCB_GC_FOREGROUND, &zero);
        const xcb_rectangle_t all{0, 0, 1, 1};
        xcb_poly_fill_rectangle(c_, pixmap, clear, 1, &all);
        xcb_free_gc(c_, clear);
        invisible_cursor_ = xcb_generate_id(c_);
        xcb_create_cursor(c_, invisible_cursor_, pixmap, pixmap, 0, 0, 0, 0, 0, 0, 0, 0);
        xcb_free_pixmap(c_, pixmap);

        gc_ = xcb_generate_id(c_);
        xcb_create_gc(c_, gc_, window_, 0, nullptr);

        // Held keys repeat as presses without releases in between.
        const xcb_query_extension_reply_t* xkb = xcb_get_extension_data(c_, &xcb_xkb_id);
        if (xkb && xkb->present) {
            std::free(xcb_xkb_use_extension_reply(c_, xcb_xkb_use_extension(c_, 1, 0), nullptr));
            std::free(xcb_xkb_per_client_flags_reply(
                c_,
                xcb_xkb_per_client_flags(c_, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT,
                                         XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT, 0, 0, 0),
                nullptr));
        }
        keyboard_ = std::make_unique<X11Keyboard>(c_);
        // For a server without XKB: the keys' first symbols.
        keysyms_ = xcb_key_symbols_alloc(c_);

        if (spec.visible) xcb_map_window(c_, window_);
        visible_ = spec.visible;
        sync(c_);
    }

    // --- The window thread's loop --------------------------------------------

    void begin_event_loop() override {
        events_.begin();
        requests_.begin();
    }

    void observe_runs(RunObserver observer) override { events_.observe_runs(std::move(observer)); }

    bool next_event(Event& event) override {
        // A run being coalesced takes in what has arrived meanwhile.
        const EventQueue::Fill fill = [this](EventKind) { return read_events(); };
        for (;;) {
            if (events_.take(event, fill)) return true;
            if (lost_ || events_.closed()) {
                end_loop();
                return false;
            }
            if (requests_.run()) continue;
            if (read_events()) continue;
            if (lost()) {
                // The server is gone: the display records a close, then the loop ends.
                push_lost_close();
                continue;
            }
            pollfd fds[2] = {{xcb_get_file_descriptor(c_), POLLIN, 0}, {wake_fd_, POLLIN, 0}};
            poll(fds, 2, -1);
            if (fds[1].revents & POLLIN) {
                uint64_t count;
                [[maybe_unused]] ssize_t n = read(wake_fd_, &count, sizeof count);
            }
        }
    }

    void quit() override {
        events_.close();
        wake();
    }

    // --- Calls from any thread -----------------------------------------------

    void show(bool visible) override {
        call([this, visible] {
            visible_ = visible;
            if (visible) {
                const uint32_t above = XCB_STACK_MODE_ABOVE;
                xcb_configure_window(c_, window_, XCB_CONFIG_WINDOW_STACK_MODE, &above);
                xcb_map_window(c_, window_);
                xcb_set_input_focus(c_, XCB_INPUT_FOCUS_POINTER_ROOT, window_, XCB_CURRENT_TIME);
            } else {
                xcb_unmap_window(c_, window_);
            }
        });
    }

    // The client area's top-left corner on the root window, asked of the
    // server; x and y are left as they are when it does not answer.
    bool origin_on_root(int32_t& x, int32_t& y) {
        xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
            c_, xcb_translate_coordinates(c_, window_, screen_->root, 0, 0), nullptr);
        if (!reply) return false;
        x = reply->dst_x;
        y = reply->dst_y;
        std::free(reply);
        return true;
    }

    Rect outer_rect() override {
        int32_t x = 0, y = 0;
        const bool answered = origin_on_root(x, y);
        wake();  // the round trip may have queued events
        std::lock_guard<std::mutex> lock(mutex_);
        if (!answered) {
            x = client_x_;
            y = client_y_;
        }
        return {x, y, x + static_cast<int32_t>(client_width_), y + static_cast<int32_t>(client_height_)};
    }

    void set_outer_position(int32_t x, int32_t y) override {
        call([this, x, y] {
            // INT16 on the wire, sent sign-extended in 32 bits.
            const uint32_t values[] = {static_cast<uint32_t>(int32_t{clamp_to<int16_t>(int64_t{x})}),
                                       static_cast<uint32_t>(int32_t{clamp_to<int16_t>(int64_t{y})})};
            xcb_configure_window(c_, window_, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
        });
    }

    void set_outer_size(uint32_t width, uint32_t height) override {
        call([this, width, height] {
            const uint32_t values[] = {clamp_size_to<uint16_t>(int64_t{width}),
                                       clamp_size_to<uint16_t>(int64_t{height})};
            xcb_configure_window(c_, window_, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
        });
    }

    void set_caption(const char* caption) override {
        set_caption_now(caption);
        flush_and_wake();
    }

    void raise_and_focus() override {
        const uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(c_, window_, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        if (visible_) xcb_set_input_focus(c_, XCB_INPUT_FOCUS_POINTER_ROOT, window_, XCB_CURRENT_TIME);
        flush_and_wake();
    }

    void set_cursor_visible(bool visible) override {
        const uint32_t cursor = visible ? uint32_t{XCB_CURSOR_NONE} : invisible_cursor_;
        xcb_change_window_attributes(c_, window_, XCB_CW_CURSOR, &cursor);
        flush_and_wake();
    }

    // Returns once the motion the warp causes has been handled, so it cannot
    // land later over the position the program sets next.
    void warp_pointer(int32_t x, int32_t y) override {
        call([this, x, y] {
            xcb_warp_pointer(c_, XCB_NONE, screen_->root, 0, 0, 0, 0, clamp_to<int16_t>(x), clamp_to<int16_t>(y));
        });
    }

    void send_set_cursor() override {
        // Without a running window thread nobody would ever take the event.
        call([this] {
            if (requests_.on_window_thread()) events_.push(Event{EventKind::set_cursor});
        }, false);
    }

    void present(const uint32_t* pixels, uint32_t width, uint32_t height) override {
        if (!pixels || width == 0 || height == 0) return;
        // Only a thread other than the window thread may wait for a segment
        // the server is still reading: the window thread reads the
        // completions.
        if (shm_->present(window_, gc_, pixels, width, height, swap_bytes_, requests_.hands_over())) {
            flush_and_wake();
            return;
        }
        // Row bands, each request under the server's maximum length.
        const size_t row_bytes = size_t{width} * 4;
        const size_t header = 32;
        const uint32_t band_rows = static_cast<uint32_t>(
            std::max<size_t>(1, (max_request_bytes_ > header ? max_request_bytes_ - header : 0) / row_bytes));
        std::vector<uint32_t> swapped;
        for (uint32_t y = 0; y < height; y += band_rows) {
            const uint32_t rows = std::min(band_rows, height - y);
            const uint32_t* band = pixels + size_t{y} * width;
            if (swap_bytes_) {
                swapped.assign(band, band + size_t{rows} * width);
                for (uint32_t& p : swapped) p = __builtin_bswap32(p);
                band = swapped.data();
            }
            xcb_put_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, gc_, static_cast<uint16_t>(width),
                          static_cast<uint16_t>(rows), 0, static_cast<int16_t>(y), 0, screen_->root_depth,
                          static_cast<uint32_t>(rows * row_bytes), reinterpret_cast<const uint8_t*>(band));
        }
        flush_and_wake();
    }

private:
    // --- Handing work to the window thread -----------------------------------

    void wake() {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t n = write(wake_fd_, &one, sizeof one);
    }

    // Sends what is buffered. Writing may have read events into XCB's queue,
    // so the window thread is woken to look there; on the window thread
    // itself the wake-up only costs one more turn of its loop.
    void flush_and_wake() {
        xcb_flush(c_);
        wake();
    }

    // Runs `work` on the window thread and returns once the events it caused
    // have been handled: with `sync_after`, all that the server sends for it
    // (one round trip). On the window thread itself, or while no loop runs,
    // it runs at once.
    void call(const std::function<void()>& work, bool sync_after = true) {
        const bool handed_over = requests_.post([&] {
            work();
            if (sync_after) {
                xcb_flush(c_);
                sync(c_);
            }
            read_events();
        });
        if (handed_over) return;
        work();
        flush_and_wake();
    }

    void end_loop() {
        shm_->no_more_completions();
        requests_.end();
        events_.end();
    }

    // --- Converting X events -------------------------------------------------

    // Converts every event that has arrived; true when there was any.
    bool read_events() {
        bool any = false;
        while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
            any = true;
            // Freed also when converting it runs out of memory.
            const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> owned(e, &std::free);
            convert(e);
        }
        return any;
    }

    void push(const Event& event) { events_.push(event); }

    // The window is gone (the server ended, or another client destroyed it):
    // a close the user did not ask for, after which the loop ends.
    void push_lost_close() {
        lost_ = true;
        shm_->no_more_completions();
        Event close_event{EventKind::close};
        close_event.code = close_lost;
        push(close_event);
    }

    void convert(xcb_generic_event_t* e) {
        if (keyboard_ && keyboard_->handle(e)) return;
        if (shm_->handle(e)) return;
        switch (e->response_type & ~0x80) {
        case XCB_EXPOSE:
            if (reinterpret_cast<xcb_expose_event_t*>(e)->count == 0) push({EventKind::paint});
            break;
        case XCB_CONFIGURE_NOTIFY: {
            auto* configure = reinterpret_cast<xcb_configure_notify_event_t*>(e);
            if (configure->window != window_) break;
            int32_t x = configure->x, y = configure->y;
            // Without a window manager the position is already the screen's;
            // reparented, it is the frame's, so ask for the root's.
            origin_on_root(x, y);
            std::lock_guard<std::mutex> lock(mutex_);
            if (configure->width != client_width_ || configure->height != client_height_) {
                client_width_ = configure->width;
                client_height_ = configure->height;
                Event size{EventKind::size};
                size.width = client_width_;
                size.height = client_height_;
                push(size);
            }
            if (x != client_x_ || y != client_y_) {
                client_x_ = x;
                client_y_ = y;
                Event move{EventKind::move};
                move.x = x;
                move.y = y;
                push(move);
            }
            break;
        }
        case XCB_DESTROY_NOTIFY:
            // Our own window is destroyed only after the loop has ended.
            if (reinterpret_cast<xcb_destroy_notify_event_t*>(e)->window == window_ && !lost_) push_lost_close();
            break;
        case XCB_CLIENT_MESSAGE: {
            auto* message = reinterpret_cast<xcb_client_message_event_t*>(e);
            if (message->type == wm_protocols_ && message->format == 32 &&
                message->data.data32[0] == wm_delete_window_) {
                push({EventKind::close});
            }
            break;
        }
        case XCB_KEY_PRESS:
        case XCB_KEY_RELEASE: {
            auto* key = reinterpret_cast<xcb_key_press_event_t*>(e);
            const bool press = (e->response_type & ~0x80) == XCB_KEY_PRESS;
            const bool layout = keyboard_ && keyboard_->has_keymap();
            const uint32_t code = layout ? keyboard_->code(key->detail)
                                         : virtual_key(xcb_key_symbols_get_keysym(keysyms_, key->detail, 0));
            Event event{press ? EventKind::key_down : EventKind::key_up};
            event.code = code;
            event.modifiers = modifiers_of(key->state);
            // With detectable auto-repeat a held key repeats as presses
            // alone: a press of a key already down is a repeat.
            event.repeat = press && held_keys_[key->detail];
            held_keys_[key->detail] = press;
            if (code != 0) push(event);
            if (!press || !layout) break;
            // What the press types follows it, one event per character.
            typed_.clear();
            keyboard_->press_text(key->detail, typed_);
            for (const uint32_t character : typed_) {
                Event text{EventKind::text};
                text.code = character;
                text.modifiers = event.modifiers;
                push(text);
            }
            break;
        }
        case XCB_MOTION_NOTIFY: {
            auto* motion = reinterpret_cast<xcb_motion_notify_event_t*>(e);
            Event event{EventKind::mouse_move};
            event.x = motion->event_x;
            event.y = motion->event_y;
            event.modifiers = modifiers_of(motion->state);
            push(event);
            break;
        }
        case XCB_BUTTON_PRESS:
        case XCB_BUTTON_RELEASE: {
            auto* button = reinterpret_cast<xcb_button_press_event_t*>(e);
            const bool press = (e->response_type & ~0x80) == XCB_BUTTON_PRESS;
            static constexpr uint32_t bits[] = {0, 1, 4, 2};  // X buttons 1 left, 2 middle, 3 right
            if (button->detail >= 1 && button->detail <= 3) {
                Event event{press ? EventKind::button_down : EventKind::button_up};
                event.code = bits[button->detail];
                event.modifiers = modifiers_of(button->state);
                push(event);
            } else if (press && (button->detail == 4 || button->detail == 5)) {
                Event event{EventKind::wheel};
                event.delta = button->detail == 4 ? 120 : -120;
                event.modifiers = modifiers_of(button->state);
                push(event);
            }
            break;
        }
        case XCB_FOCUS_OUT:
            // The releases of keys held now go to another window: the next
            // press of any of them is a first press.
            held_keys_.reset();
            break;
        case XCB_MAPPING_NOTIFY:
            xcb_refresh_keyboard_mapping(keysyms_, reinterpret_cast<xcb_mapping_notify_event_t*>(e));
            break;
        default:
            break;
        }
    }

    void set_caption_now(const char* caption) {
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            static_cast<uint32_t>(std::strlen(caption)), caption);
        const std::string utf8 = utf8_from_latin1(caption);
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, net_wm_name_, utf8_string_, 8,
                            static_cast<uint32_t>(utf8.size()), utf8.data());
    }

    xcb_connection_t* c_;
    xcb_screen_t* screen_;
    int wake_fd_ = -1;
    bool swap_bytes_ = false;
    size_t max_request_bytes_ = 0;
    xcb_window_t window_ = 0;
    xcb_gcontext_t gc_ = 0;
    xcb_cursor_t invisible_cursor_ = 0;
    xcb_key_symbols_t* keysyms_ = nullptr;
    std::unique_ptr<ShmFrames> shm_;
    std::unique_ptr<X11Keyboard> keyboard_;
    std::vector<uint32_t> typed_;  // the characters of one key press
    std::bitset<256> held_keys_;   // by key code: down, as this window last heard
    xcb_atom_t wm_protocols_ = 0, wm_delete_window_ = 0, utf8_string_ = 0, net_wm_name_ = 0;
    bool visible_ = false;

    EventQueue events_;
    RequestQueue requests_{events_, [this] { wake(); }};
    bool lost_ = false;  // window thread only

    std::mutex mutex_;  // guards what follows
    int32_t client_x_ = 0, client_y_ = 0;
    uint32_t client_width_ = 0, client_height_ = 0;
};

std::unique_ptr<Window> open_window(std::string& error) {
    xcb_screen_t* screen = nullptr;
    xcb_connection_t* c = connect(&screen);
    if (!c) {
        error = "No X display could be opened (DISPLAY is " + display_name() + ").";
        return nullptr;
    }
    // The window takes the connection over; until it exists, a failure to
    // allocate it must not leave the connection open.
    try {
        return std::make_unique<X11Window>(c, screen);
    } catch (...) {
        xcb_disconnect(c);
        throw;
    }
}

FrameExtents frame_extents() { return {}; }

bool current_mode(DisplayMode& mode) {
    return query_screen([&mode](xcb_connection_t*, xcb_screen_t* screen, uint32_t width, uint32_t height) {
        mode = DisplayMode{display_mode_record_size, screen->root_depth == 24 ? 32u : screen->root_depth, width,
                           height, 0};
    });
}

bool enumerate_mode(uint32_t index, DisplayMode& mode) { return index == 0 && x11::current_mode(mode); }

uint32_t suggested_scale() {
    // On the connection kept for such queries: the resources and RandR are
    // asked anew each time, and a server without RandR cannot change its
    // size. (A connection opened and closed here would also hold up the
    // window's: the server answers a connection made just after a client
    // left only some 100 ms later.)
    uint32_t scale = 1;
    query_screen([&scale](xcb_connection_t* c, xcb_screen_t* screen, uint32_t, uint32_t) {
        scale = screen_scale(c, screen);
    });
    return scale;
}

uint32_t window_id(Window& window) {
    auto* w = dynamic_cast<X11Window*>(&window);
    return w ? w->id() : 0;
}

bool connection_lost(Window& window) {
    auto* w = dynamic_cast<X11Window*>(&window);
    return !w || w->lost();
}

bool presents_through_shared_memory(Window& window) {
    auto* w = dynamic_cast<X11Window*>(&window);
    return w && w->shm().in_use();
}

std::vector<int> shared_memory_segments(Window& window) {
    std::vector<int> ids;
    if (auto* w = dynamic_cast<X11Window*>(&window)) {
        for (int i = 0; i < ShmFrames::count; ++i) {
            if (w->shm().segment_id(i) >= 0) ids.push_back(w->shm().segment_id(i));
        }
    }
    return ids;
}

}  // namespace tavik_library::platform::x11
