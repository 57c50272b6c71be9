// Windows on a Wayland compositor.
//
// Each window has a connection of its own. Its window thread reads the
// connection, a wake-up descriptor and the key-repeat timer; every protocol
// object is used from that thread only. Other threads post the requests
// that must be carried out there (showing, resizing, the title, the cursor)
// and wait until they and the events they caused have been handled, the way
// a message sent to a window is handled before the send returns. A frame is
// presented without waiting: the caller copies it into a free shared-memory
// buffer and the window thread attaches and commits it.
//
// The compositor places windows itself and tells no client where they are,
// nor lets one move the pointer. So the position a window reports is the one
// the program last asked for (0, 0 until it asks), and moving the pointer
// moves the position the window reports from then on: motion is reported
// offset by the distance of the move, until the pointer leaves the window.
#include <linux/input-event-codes.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>
#include <wayland-cursor.h>

#include <libdecor.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tavik/display/platform/clamp_p.h"
#include "tavik/display/platform/latin1_p.h"
#include "tavik/display/platform/event_queue.h"
#include "tavik/display/platform/request_queue.h"
#include "tavik/display/platform/wayland/connection_p.h"
#include "tavik/display/platform/wayland/keyboard_p.h"
#include "tavik/display/platform/wayland/shm_frames_p.h"
#include "tavik/display/platform/wayland/wayland.h"
#include "tavik/display/platform/wayland/wayland_p.h"

namespace tavik_library::platform::wayland {

namespace {

using platform::clamp_to;

uint32_t round_up(uint32_t value, int32_t multiple) {
    const uint32_t m = static_cast<uint32_t>(multiple);
    return (value + m - 1) / m * m;
}

}  // namespace

class WaylandWindow final : public Window {
public:
    explicit WaylandWindow(std::unique_ptr<Connection> connection) : c_(std::move(connection)) {
        wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        repeat_fd_ = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
        scale_ = c_->largest_scale();
    }

    ~WaylandWindow() override {
        unmap();
        if (cursor_surface_) wl_surface_destroy(cursor_surface_);
        if (cursor_theme_) wl_cursor_theme_destroy(cursor_theme_);
        release_pointer();
        release_keyboard();
        if (decor_) libdecor_unref(decor_);
        if (c_->display) wl_display_flush(c_->display);
        c_.reset();
        if (wake_fd_ >= 0) close(wake_fd_);
        if (repeat_fd_ >= 0) close(repeat_fd_);
    }

    // Window thread: whether the connection has failed, noted for others.
    bool lost() {
        if (wl_display_get_error(c_->display) != 0) lost_ = true;
        return lost_;
    }
    // Any thread: whether the window thread found the connection failed.
    bool seen_lost() const { return lost_; }
    int32_t scale() {
        std::lock_guard<std::mutex> lock(mutex_);
        return applied_scale_;
    }

    void create(const WindowSpec& spec) override {
        framed_ = spec.framed;
        caption_ = utf8_from_latin1(spec.caption ? spec.caption : " ");
        {
            std::lock_guard<std::mutex> lock(mutex_);
            x_ = spec.default_position ? 0 : spec.x;
            y_ = spec.default_position ? 0 : spec.y;
            client_width_ = std::max<uint32_t>(1, spec.outer_width);
            client_height_ = std::max<uint32_t>(1, spec.outer_height);
        }
        decor_ = libdecor_new(c_->display, &decor_interface);
        if (wl_seat* seat = c_->bind_seat()) wl_seat_add_listener(seat, &seat_listener, this);
        // libdecor learns the compositor's globals, the seat its devices; a
        // compositor that stops answering meanwhile is not waited for.
        if (c_->roundtrip_until(std::chrono::steady_clock::now() + answer_timeout) < 0) lost_ = true;
        if (spec.visible) map();
        wl_display_flush(c_->display);
    }

    void begin_event_loop() override {
        events_.begin();
        requests_.begin();
    }

    bool next_event(Event& event) override {
        // A run being coalesced takes in what has arrived meanwhile.
        const EventQueue::Fill fill = [this](EventKind) { return read_now(); };
        for (;;) {
            if (events_.take(event, fill)) return true;
            // The compositor is gone, noticed here or on another thread: the
            // display records a lost window once, then the loop ends.
            if (lost_ && !lost_close_pushed_) {
                lost_close_pushed_ = true;
                Event close_event{EventKind::close};
                close_event.code = close_lost;
                push(close_event);
                continue;
            }
            if (lost_ || events_.closed()) {
                end_loop();
                return false;
            }
            if (requests_.run()) continue;
            commit_frames();
            if (!wait_and_read(-1)) lost_ = true;
        }
    }

    void observe_runs(RunObserver observer) override { events_.observe_runs(std::move(observer)); }

    void quit() override {
        events_.close();
        wake();
    }

    void show(bool visible) override {
        call([this, visible] {
            if (visible) {
                map();
            } else {
                unmap();
            }
        });
    }

    Rect outer_rect() override {
        std::lock_guard<std::mutex> lock(mutex_);
        return {x_, y_, clamp_to<int32_t>(int64_t{x_} + client_width_),
                clamp_to<int32_t>(int64_t{y_} + client_height_)};
    }

    // The compositor places the window; the position is only recorded.
    void set_outer_position(int32_t x, int32_t y) override {
        std::lock_guard<std::mutex> lock(mutex_);
        x_ = x;
        y_ = y;
    }

    // A client sizes its own surface: the next frame presented has the size.
    void set_outer_size(uint32_t width, uint32_t height) override {
        call([this, width, height] {
            Event size{EventKind::size};
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (width == client_width_ && height == client_height_) return;
                client_width_ = size.width = width;
                client_height_ = size.height = height;
            }
            push(size);
        });
    }

    void set_caption(const char* caption) override {
        std::string text = utf8_from_latin1(caption ? caption : "");
        call([this, text] {
            caption_ = text;
            if (frame_) libdecor_frame_set_title(frame_, caption_.c_str());
        });
    }

    // Wayland lets no client raise itself or take the focus.
    void raise_and_focus() override {}

    void set_cursor_visible(bool visible) override {
        call([this, visible] {
            cursor_visible_ = visible;
            apply_cursor();
        });
    }

    void warp_pointer(int32_t x, int32_t y) override {
        call([this, x, y] {
            int64_t target_x, target_y;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                target_x = int64_t{x} - x_;
                target_y = int64_t{y} - y_;
            }
            offset_x_ = target_x - pointer_x_;
            offset_y_ = target_y - pointer_y_;
            Event motion{EventKind::mouse_move};
            motion.x = clamp_to<int32_t>(target_x);
            motion.y = clamp_to<int32_t>(target_y);
            push(motion);
        });
    }

    void send_set_cursor() override {
        // Without a running window thread nobody would ever take the event.
        call([this] {
            if (requests_.on_window_thread()) push({EventKind::set_cursor});
        });
    }

    void present(const uint32_t* pixels, uint32_t width, uint32_t height) override {
        if (!pixels || width == 0 || height == 0) return;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            const int target = writable_frame(width, height);
            if (target >= 0) {
                copy_into(frames_.pixels(target), frames_.width(), pixels, width, height);
                queued_ = target;
            } else {
                // No buffer of this size is free: the window thread takes
                // the frame into the first one that is.
                staged_.assign(pixels, pixels + size_t{width} * height);
                staged_width_ = width;
                staged_height_ = height;
            }
        }
        if (!requests_.hands_over()) {
            const bool loop = requests_.looping();
            if (!loop) no_loop_ahead();
            read_now();
            commit_frames();
            // Without a loop no one would take a frame left waiting for a
            // buffer, and it would never show: the compositor frees one
            // within a repaint, so it is waited for, at most a frame's time.
            if (!loop) commit_staged_frame(std::chrono::milliseconds(20));
        } else {
            wake();
        }
    }

private:
    // --- The window thread's loop -------------------------------------------

    // No loop runs: reads the compositor until a staged frame has found a
    // buffer and been committed, or `bound` has passed.
    void commit_staged_frame(std::chrono::milliseconds bound) {
        using std::chrono::steady_clock;
        const auto end = steady_clock::now() + bound;
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (staged_.empty()) return;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - steady_clock::now());
            if (lost_ || left.count() <= 0) return;
            if (!wait_and_read(static_cast<int>(left.count()) + 1)) {
                lost_ = true;
                return;
            }
            commit_frames();
        }
    }

    void wake() {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t n = write(wake_fd_, &one, sizeof one);
    }

    // Waits up to `timeout` ms for the compositor, a wake-up or the repeat
    // timer and handles what came; false once the connection has failed.
    bool wait_and_read(int timeout) {
        wl_display* d = c_->display;
        while (wl_display_prepare_read(d) != 0) {
            if (wl_display_dispatch_pending(d) < 0) return false;
        }
        // A full socket is flushed when it drains; the poll watches for that.
        const bool unsent = wl_display_flush(d) < 0 && errno == EAGAIN;
        pollfd fds[3] = {{wl_display_get_fd(d), static_cast<short>(POLLIN | (unsent ? POLLOUT : 0)), 0},
                         {wake_fd_, POLLIN, 0},
                         {repeat_fd_, POLLIN, 0}};
        if (poll(fds, 3, timeout) < 0 && errno != EINTR) {
            wl_display_cancel_read(d);
            return false;
        }
        if (fds[0].revents & (POLLIN | POLLERR | POLLHUP)) {
            if (wl_display_read_events(d) < 0) return false;
        } else {
            wl_display_cancel_read(d);
        }
        if (fds[1].revents & POLLIN) {
            uint64_t count;
            [[maybe_unused]] ssize_t n = read(wake_fd_, &count, sizeof count);
        }
        if (fds[2].revents & POLLIN) repeat_key();
        return wl_display_dispatch_pending(d) >= 0 && !lost();
    }

    // Handles whatever has already arrived, without waiting; true when that
    // queued any event.
    bool read_now() {
        const uint64_t before = events_.mark();
        if (!wait_and_read(0)) lost_ = true;
        return events_.mark() != before;
    }

    // Runs `work` on the window thread and returns once the events it caused
    // have been handled. On the window thread itself, or when no loop runs,
    // it runs at once.
    void call(const std::function<void()>& work) {
        const bool handed_over = requests_.post([&] {
            work();
            // What the request caused and has already arrived counts too.
            read_now();
        });
        if (handed_over) return;
        if (!requests_.looping()) no_loop_ahead();
        work();
        commit_frames();
        wl_display_flush(c_->display);
    }

    // Called on the program's thread while no loop runs: none will (a
    // display without events, or one whose loop has ended), so events from
    // now on are dropped rather than kept for nobody.
    void no_loop_ahead() {
        if (accepting_events_.exchange(false)) events_.end();
    }

    void end_loop() {
        requests_.end();
        accepting_events_ = false;
        events_.end();
    }

    // Most events are pushed from the compositor's callbacks, inside
    // libwayland's dispatch, which no exception may cross: an event that
    // finds no room is dropped there, as the display drops one it cannot
    // handle.
    void push(const Event& event) noexcept {
        if (!accepting_events_) return;
        try {
            events_.push(event);
        } catch (const std::bad_alloc&) {
        }
    }

    // --- The surface and its frame -------------------------------------------

    void map() {
        if (frame_ || !decor_) return;
        surface_ = wl_compositor_create_surface(c_->compositor);
        wl_surface_add_listener(surface_, &surface_listener, this);
        frame_ = libdecor_decorate(decor_, surface_, &frame_interface, this);
        if (!frame_) {
            wl_surface_destroy(surface_);
            surface_ = nullptr;
            return;
        }
        libdecor_frame_set_title(frame_, caption_.c_str());
        libdecor_frame_set_app_id(frame_, "tavik");
        if (!framed_) libdecor_frame_set_fullscreen(frame_, nullptr);
        libdecor_frame_map(frame_);
        // The first configure comes within a round trip or two: libdecor may
        // still be setting itself up.
        const auto deadline = std::chrono::steady_clock::now() + answer_timeout;
        for (int round = 0; round < 4 && !configured_ && !lost(); ++round) {
            if (c_->roundtrip_until(deadline) <= 0) break;
        }
        if (!configured_) return;
        // A framed window shows black until the program presents, as an X
        // window shows its background; a borderless one (full screen, or
        // the backdrop around it) appears with its first frame.
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (framed_ && latest_ < 0 && queued_ < 0) {
                const uint32_t w = round_up(client_width_, scale_), h = round_up(client_height_, scale_);
                if (frames_.allocate(c_->shm, w, h, &buffer_listener, this)) {
                    applied_scale_ = scale_;
                    frame_width_ = client_width_;
                    frame_height_ = client_height_;
                    busy_[0] = busy_[1] = false;
                    queued_ = 0;
                }
            } else if (queued_ < 0 && latest_ >= 0) {
                queued_ = latest_;
            }
        }
        commit_frames();
        push({EventKind::paint});
    }

    void unmap() {
        if (frame_) libdecor_frame_unref(frame_);
        frame_ = nullptr;
        if (surface_) wl_surface_destroy(surface_);
        surface_ = nullptr;
        configured_ = false;
        entered_.clear();
        stop_repeat();
        std::lock_guard<std::mutex> lock(mutex_);
        frames_.release();
        busy_[0] = busy_[1] = false;
        queued_ = latest_ = -1;
    }

    // A frame presented at `width` x `height` may be written into which
    // buffer now; -1 when none (the mutex is held).
    int writable_frame(uint32_t width, uint32_t height) {
        if (frames_.empty() || width != frame_width_ || height != frame_height_ || applied_scale_ != scale_) {
            return -1;
        }
        // A frame written and not yet attached is replaced by the newer one.
        if (queued_ >= 0) return queued_;
        for (int i = 0; i < ShmFrames::count; ++i) {
            if (!busy_[i]) return i;
        }
        return -1;
    }

    // The top byte, unused in XRGB8888, is set: a compositor's screenshot
    // tools read the output as ARGB and would lose fully transparent pixels.
    static void copy_into(uint32_t* target, uint32_t target_width, const uint32_t* source, uint32_t width,
                          uint32_t height) {
        for (uint32_t y = 0; y < height; ++y) {
            uint32_t* out = target + size_t{y} * target_width;
            const uint32_t* in = source + size_t{y} * width;
            for (uint32_t x = 0; x < width; ++x) out[x] = in[x] | 0xFF000000u;
        }
    }

    // Window thread: takes a staged frame into a buffer and commits the
    // newest frame written.
    void commit_frames() {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!staged_.empty()) {
            if (staged_width_ != frame_width_ || staged_height_ != frame_height_ || applied_scale_ != scale_ ||
                frames_.empty()) {
                // Buffers of the new size, padded to a whole number of
                // output pixels; the old ones go once replaced.
                const uint32_t w = round_up(staged_width_, scale_), h = round_up(staged_height_, scale_);
                if (!frames_.allocate(c_->shm, w, h, &buffer_listener, this)) {
                    staged_.clear();
                    return;
                }
                applied_scale_ = scale_;
                frame_width_ = staged_width_;
                frame_height_ = staged_height_;
                busy_[0] = busy_[1] = false;
                queued_ = latest_ = -1;
            }
            const int target = writable_frame(staged_width_, staged_height_);
            if (target >= 0) {
                copy_into(frames_.pixels(target), frames_.width(), staged_.data(), staged_width_, staged_height_);
                queued_ = target;
                staged_.clear();
            }
        }
        if (queued_ < 0 || !surface_ || !configured_) return;
        const int shown = queued_;
        queued_ = -1;
        busy_[shown] = true;
        latest_ = shown;
        const int32_t scale = applied_scale_;
        const int32_t logical_width = static_cast<int32_t>(frames_.width()) / scale;
        const int32_t logical_height = static_cast<int32_t>(frames_.height()) / scale;
        lock.unlock();

        if (logical_width != content_width_ || logical_height != content_height_) {
            content_width_ = logical_width;
            content_height_ = logical_height;
            libdecor_state* state = libdecor_state_new(content_width_, content_height_);
            libdecor_frame_commit(frame_, state, nullptr);
            libdecor_state_free(state);
        }
        if (wl_surface_get_version(surface_) >= WL_SURFACE_SET_BUFFER_SCALE_SINCE_VERSION) {
            wl_surface_set_buffer_scale(surface_, scale);
        }
        wl_surface_attach(surface_, frames_.buffer(shown), 0, 0);
        if (wl_surface_get_version(surface_) >= WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION) {
            wl_surface_damage_buffer(surface_, 0, 0, INT32_MAX, INT32_MAX);
        } else {
            wl_surface_damage(surface_, 0, 0, INT32_MAX, INT32_MAX);
        }
        wl_surface_commit(surface_);
        wl_display_flush(c_->display);
    }

    void configure(libdecor_configuration* configuration) {
        int width = 0, height = 0;
        int32_t scale;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            scale = scale_;
        }
        // A size the compositor asks for (full screen, or the user's drag)
        // reaches the display as a Size event, in pixels; the window keeps
        // its frames' size until the program presents another.
        if (frame_ && libdecor_configuration_get_content_size(configuration, frame_, &width, &height) && width > 0 &&
            height > 0) {
            Event size{EventKind::size};
            size.width = static_cast<uint32_t>(width) * static_cast<uint32_t>(scale);
            size.height = static_cast<uint32_t>(height) * static_cast<uint32_t>(scale);
            std::lock_guard<std::mutex> lock(mutex_);
            if (size.width != client_width_ || size.height != client_height_) {
                client_width_ = size.width;
                client_height_ = size.height;
                push(size);
            }
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!frames_.empty()) {
                content_width_ = static_cast<int32_t>(frames_.width()) / applied_scale_;
                content_height_ = static_cast<int32_t>(frames_.height()) / applied_scale_;
            } else {
                content_width_ = static_cast<int32_t>(round_up(client_width_, scale)) / scale;
                content_height_ = static_cast<int32_t>(round_up(client_height_, scale)) / scale;
            }
        }
        libdecor_state* state = libdecor_state_new(content_width_, content_height_);
        libdecor_frame_commit(frame_, state, configuration);
        libdecor_state_free(state);
        if (configured_) {
            // Later configures are answered by a commit of their own.
            std::lock_guard<std::mutex> lock(mutex_);
            if (queued_ < 0 && latest_ >= 0) queued_ = latest_;
        }
        configured_ = true;
    }

    // The surface's scale follows the outputs it shows on.
    void update_scale() {
        int32_t scale = 1;
        for (wl_output* output : entered_) {
            if (Output* o = c_->find_output(output)) scale = std::max(scale, o->scale);
        }
        if (entered_.empty()) scale = c_->largest_scale();
        bool changed;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            changed = scale != scale_;
            scale_ = scale;
        }
        // The program presents again, into buffers of the new scale.
        if (changed) push({EventKind::paint});
    }

    // --- Input -----------------------------------------------------------------

    void apply_cursor() {
        if (!pointer_ || !pointer_inside_) return;
        if (!cursor_visible_) {
            wl_pointer_set_cursor(pointer_, pointer_serial_, nullptr, 0, 0);
            return;
        }
        int32_t scale;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            scale = scale_;
        }
        if (!cursor_theme_ || cursor_theme_scale_ != scale) {
            if (cursor_theme_) wl_cursor_theme_destroy(cursor_theme_);
            cursor_theme_ = wl_cursor_theme_load(nullptr, 24 * scale, c_->shm);
            cursor_theme_scale_ = scale;
        }
        wl_cursor* cursor = cursor_theme_ ? wl_cursor_theme_get_cursor(cursor_theme_, "left_ptr") : nullptr;
        if (!cursor || cursor->image_count == 0) return;
        wl_cursor_image* image = cursor->images[0];
        wl_buffer* buffer = wl_cursor_image_get_buffer(image);
        if (!buffer) return;
        if (!cursor_surface_) cursor_surface_ = wl_compositor_create_surface(c_->compositor);
        if (wl_surface_get_version(cursor_surface_) >= WL_SURFACE_SET_BUFFER_SCALE_SINCE_VERSION) {
            wl_surface_set_buffer_scale(cursor_surface_, scale);
        }
        wl_surface_attach(cursor_surface_, buffer, 0, 0);
        wl_surface_damage(cursor_surface_, 0, 0, INT32_MAX, INT32_MAX);
        wl_surface_commit(cursor_surface_);
        wl_pointer_set_cursor(pointer_, pointer_serial_, cursor_surface_, static_cast<int32_t>(image->hotspot_x) / scale,
                              static_cast<int32_t>(image->hotspot_y) / scale);
    }

    void pointer_moved(wl_fixed_t surface_x, wl_fixed_t surface_y) {
        int32_t scale, width, height;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            scale = scale_;
            width = static_cast<int32_t>(frame_width_ ? frame_width_ : client_width_);
            height = static_cast<int32_t>(frame_height_ ? frame_height_ : client_height_);
        }
        pointer_x_ = static_cast<int32_t>(std::floor(wl_fixed_to_double(surface_x) * scale));
        pointer_y_ = static_cast<int32_t>(std::floor(wl_fixed_to_double(surface_y) * scale));
        Event motion{EventKind::mouse_move};
        int64_t x = int64_t{pointer_x_} + offset_x_;
        int64_t y = int64_t{pointer_y_} + offset_y_;
        // A moved pointer stops at the window's edges, as the real one stops
        // at the screen's: moving back moves it again at once.
        if (offset_x_ != 0 || offset_y_ != 0) {
            const int64_t inside_x = std::clamp<int64_t>(x, 0, std::max(0, width - 1));
            const int64_t inside_y = std::clamp<int64_t>(y, 0, std::max(0, height - 1));
            offset_x_ += inside_x - x;
            offset_y_ += inside_y - y;
            x = inside_x;
            y = inside_y;
        }
        motion.x = clamp_to<int32_t>(x);
        motion.y = clamp_to<int32_t>(y);
        motion.modifiers = keyboard_.modifiers();
        push(motion);
    }

    void button(uint32_t code, uint32_t state) {
        uint32_t bit = 0;
        if (code == BTN_LEFT) bit = 1;
        if (code == BTN_RIGHT) bit = 2;
        if (code == BTN_MIDDLE) bit = 4;
        if (bit == 0) return;
        Event event{state == WL_POINTER_BUTTON_STATE_PRESSED ? EventKind::button_down : EventKind::button_up};
        event.code = bit;
        event.modifiers = keyboard_.modifiers();
        push(event);
    }

    void axis(uint32_t which, wl_fixed_t value) {
        if (which != WL_POINTER_AXIS_VERTICAL_SCROLL) return;
        // Positive values scroll down, towards the user; a notch is a
        // discrete step where the compositor tells them, else 10 units.
        Event wheel{EventKind::wheel};
        wheel.delta = discrete_ != 0 ? -discrete_ * 120
                                     : -static_cast<int32_t>(std::lround(wl_fixed_to_double(value) * 12.0));
        discrete_ = 0;
        wheel.modifiers = keyboard_.modifiers();
        if (wheel.delta != 0) push(wheel);
    }

    void key(uint32_t key, uint32_t state) {
        const uint32_t code = keyboard_.code(key);
        if (state == WL_KEYBOARD_KEY_STATE_PRESSED) {
            if (code != 0 && keyboard_.repeats(key) && repeat_rate_ > 0) start_repeat(key);
        } else if (key == repeat_key_) {
            stop_repeat();
        }
        Event event{state == WL_KEYBOARD_KEY_STATE_PRESSED ? EventKind::key_down : EventKind::key_up};
        event.code = code;
        // The compositor sends the new modifiers after the key: the event
        // carries those held before it, as an X11 key event does.
        event.modifiers = keyboard_.modifiers();
        if (code != 0) push(event);
        if (state == WL_KEYBOARD_KEY_STATE_PRESSED) push_text(key, event);
    }

    // What a press of `key` types follows its key press, one event per
    // character, as on X11.
    void push_text(uint32_t key, const Event& press) {
        typed_.clear();
        try {
            keyboard_.press_text(key, typed_);
        } catch (const std::bad_alloc&) {
            return;  // inside a callback: the press types nothing
        }
        for (const uint32_t character : typed_) {
            Event text{EventKind::text};
            text.code = character;
            text.modifiers = press.modifiers;
            push(text);
        }
    }

    // Held keys repeat as presses without releases between, as on X11; the
    // compositor gives the rate and delay, the client keeps the time.
    void start_repeat(uint32_t key) {
        repeat_key_ = key;
        itimerspec spec{};
        spec.it_value.tv_sec = repeat_delay_ / 1000;
        spec.it_value.tv_nsec = static_cast<long>(repeat_delay_ % 1000) * 1000000L;
        spec.it_interval.tv_nsec = 1000000000L / repeat_rate_;
        if (repeat_delay_ == 0) spec.it_value.tv_nsec = 1;
        timerfd_settime(repeat_fd_, 0, &spec, nullptr);
    }

    void stop_repeat() {
        repeat_key_ = 0;
        const itimerspec off{};
        timerfd_settime(repeat_fd_, 0, &off, nullptr);
    }

    void repeat_key() {
        uint64_t expirations = 0;
        [[maybe_unused]] ssize_t n = read(repeat_fd_, &expirations, sizeof expirations);
        if (repeat_key_ == 0 || expirations == 0) return;
        Event event{EventKind::key_down};
        event.code = keyboard_.code(repeat_key_);
        event.repeat = true;
        event.modifiers = keyboard_.modifiers();
        if (event.code != 0) push(event);
        push_text(repeat_key_, event);
    }

    void seat_capabilities(uint32_t capabilities) {
        if ((capabilities & WL_SEAT_CAPABILITY_POINTER) && !pointer_) {
            pointer_ = wl_seat_get_pointer(c_->seat);
            wl_pointer_add_listener(pointer_, &pointer_listener, this);
        } else if (!(capabilities & WL_SEAT_CAPABILITY_POINTER)) {
            release_pointer();
        }
        if ((capabilities & WL_SEAT_CAPABILITY_KEYBOARD) && !keyboard_device_) {
            keyboard_device_ = wl_seat_get_keyboard(c_->seat);
            wl_keyboard_add_listener(keyboard_device_, &keyboard_listener, this);
        } else if (!(capabilities & WL_SEAT_CAPABILITY_KEYBOARD)) {
            release_keyboard();
        }
    }

    void release_pointer() {
        if (!pointer_) return;
        if (wl_pointer_get_version(pointer_) >= WL_POINTER_RELEASE_SINCE_VERSION) {
            wl_pointer_release(pointer_);
        } else {
            wl_pointer_destroy(pointer_);
        }
        pointer_ = nullptr;
        pointer_inside_ = false;
    }

    void release_keyboard() {
        if (!keyboard_device_) return;
        stop_repeat();
        if (wl_keyboard_get_version(keyboard_device_) >= WL_KEYBOARD_RELEASE_SINCE_VERSION) {
            wl_keyboard_release(keyboard_device_);
        } else {
            wl_keyboard_destroy(keyboard_device_);
        }
        keyboard_device_ = nullptr;
    }

    // --- Listeners -----------------------------------------------------------------

    static WaylandWindow* self(void* data) { return static_cast<WaylandWindow*>(data); }

    static void decor_error(libdecor*, libdecor_error, const char*) {}
    static inline libdecor_interface decor_interface = {decor_error, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}};

    static void frame_configure(libdecor_frame*, libdecor_configuration* configuration, void* data) {
        self(data)->configure(configuration);
    }
    static void frame_close(libdecor_frame*, void* data) { self(data)->push({EventKind::close}); }
    static void frame_commit(libdecor_frame*, void* data) {
        if (self(data)->surface_) wl_surface_commit(self(data)->surface_);
    }
    static void frame_dismiss_popup(libdecor_frame*, const char*, void*) {}
    static inline libdecor_frame_interface frame_interface = {
        frame_configure, frame_close, frame_commit, frame_dismiss_popup, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}};

    static void buffer_release(void* data, wl_buffer* buffer) {
        WaylandWindow* w = self(data);
        std::lock_guard<std::mutex> lock(w->mutex_);
        const int i = w->frames_.index_of(buffer);
        if (i >= 0) w->busy_[i] = false;
    }
    static inline const wl_buffer_listener buffer_listener = {buffer_release};

    static void surface_enter(void* data, wl_surface*, wl_output* output) {
        try {
            self(data)->entered_.push_back(output);
        } catch (const std::bad_alloc&) {
            return;  // inside a callback: the scale stays as it was
        }
        self(data)->update_scale();
    }
    static void surface_leave(void* data, wl_surface*, wl_output* output) {
        auto& entered = self(data)->entered_;
        entered.erase(std::remove(entered.begin(), entered.end(), output), entered.end());
        self(data)->update_scale();
    }
    static inline const wl_surface_listener surface_listener = {surface_enter, surface_leave};

    static void seat_capabilities_changed(void* data, wl_seat*, uint32_t capabilities) {
        self(data)->seat_capabilities(capabilities);
    }
    static void seat_name(void*, wl_seat*, const char*) {}
    static inline const wl_seat_listener seat_listener = {seat_capabilities_changed, seat_name};

    static void pointer_enter(void* data, wl_pointer*, uint32_t serial, wl_surface* surface, wl_fixed_t x,
                              wl_fixed_t y) {
        WaylandWindow* w = self(data);
        if (surface != w->surface_) return;
        w->pointer_inside_ = true;
        w->pointer_serial_ = serial;
        w->apply_cursor();
        w->pointer_moved(x, y);
    }
    static void pointer_leave(void* data, wl_pointer*, uint32_t, wl_surface* surface) {
        WaylandWindow* w = self(data);
        if (surface != w->surface_) return;
        // The real pointer is elsewhere now: a moved position ends here.
        w->pointer_inside_ = false;
        w->offset_x_ = w->offset_y_ = 0;
    }
    static void pointer_motion(void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
        if (self(data)->pointer_inside_) self(data)->pointer_moved(x, y);
    }
    static void pointer_button(void* data, wl_pointer*, uint32_t, uint32_t, uint32_t button, uint32_t state) {
        if (self(data)->pointer_inside_) self(data)->button(button, state);
    }
    static void pointer_axis(void* data, wl_pointer*, uint32_t, uint32_t axis, wl_fixed_t value) {
        if (self(data)->pointer_inside_) self(data)->axis(axis, value);
    }
    static void pointer_frame(void*, wl_pointer*) {}
    static void pointer_axis_source(void*, wl_pointer*, uint32_t) {}
    static void pointer_axis_stop(void*, wl_pointer*, uint32_t, uint32_t) {}
    static void pointer_axis_discrete(void* data, wl_pointer*, uint32_t axis, int32_t discrete) {
        if (axis == WL_POINTER_AXIS_VERTICAL_SCROLL) self(data)->discrete_ = discrete;
    }
    // High-resolution scrolling comes from version 8, which is not bound.
    static void pointer_axis_value120(void*, wl_pointer*, uint32_t, int32_t) {}
    static inline const wl_pointer_listener pointer_listener = {
        pointer_enter,       pointer_leave,     pointer_motion,        pointer_button,       pointer_axis,
        pointer_frame,       pointer_axis_source, pointer_axis_stop, pointer_axis_discrete, pointer_axis_value120};

    static void keyboard_keymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
        self(data)->keyboard_.set_keymap(format, fd, size);
    }
    static void keyboard_enter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}
    static void keyboard_leave(void* data, wl_keyboard*, uint32_t, wl_surface*) {
        self(data)->stop_repeat();
        self(data)->keyboard_.release_modifiers();
    }
    static void keyboard_key(void* data, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t state) {
        self(data)->key(key, state);
    }
    static void keyboard_modifiers(void* data, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched,
                                   uint32_t locked, uint32_t group) {
        self(data)->keyboard_.set_modifiers(depressed, latched, locked, group);
    }
    static void keyboard_repeat_info(void* data, wl_keyboard*, int32_t rate, int32_t delay) {
        self(data)->repeat_rate_ = std::max(0, rate);
        self(data)->repeat_delay_ = std::max(0, delay);
    }
    static inline const wl_keyboard_listener keyboard_listener = {keyboard_keymap, keyboard_enter,
                                                                  keyboard_leave,  keyboard_key,
                                                                  keyboard_modifiers, keyboard_repeat_info};

    // --- State -----------------------------------------------------------------

    std::unique_ptr<Connection> c_;
    int wake_fd_ = -1;
    int repeat_fd_ = -1;

    // Window thread only (or the program's thread while no loop runs).
    libdecor* decor_ = nullptr;
    libdecor_frame* frame_ = nullptr;
    wl_surface* surface_ = nullptr;
    bool framed_ = true;
    bool configured_ = false;
    std::string caption_;
    int32_t content_width_ = 0, content_height_ = 0;  // what libdecor was told, in surface units
    std::vector<wl_output*> entered_;
    wl_pointer* pointer_ = nullptr;
    wl_keyboard* keyboard_device_ = nullptr;
    Keyboard keyboard_;
    std::vector<uint32_t> typed_;  // the characters of one key press
    bool pointer_inside_ = false;
    uint32_t pointer_serial_ = 0;
    int32_t pointer_x_ = 0, pointer_y_ = 0;  // the real pointer, in pixels
    int64_t offset_x_ = 0, offset_y_ = 0;    // added by moves of the pointer (64 bits: a move may go far)
    int32_t discrete_ = 0;
    bool cursor_visible_ = true;
    wl_cursor_theme* cursor_theme_ = nullptr;
    int32_t cursor_theme_scale_ = 0;
    wl_surface* cursor_surface_ = nullptr;
    int32_t repeat_rate_ = 25, repeat_delay_ = 600;
    uint32_t repeat_key_ = 0;
    EventQueue events_;
    RequestQueue requests_{events_, [this] { wake(); }};
    // False once no loop will take events again: cleared by the program's
    // thread when no loop runs, or by the window thread as its loop ends.
    std::atomic<bool> accepting_events_{true};
    std::atomic<bool> lost_{false};
    bool lost_close_pushed_ = false;  // window thread only

    std::mutex mutex_;  // guards what follows
    int32_t x_ = 0, y_ = 0;
    uint32_t client_width_ = 0, client_height_ = 0;
    int32_t scale_ = 1;          // of the outputs the surface shows on
    int32_t applied_scale_ = 1;  // that the frames were made for
    ShmFrames frames_;
    uint32_t frame_width_ = 0, frame_height_ = 0;  // the pixels presented, within the frames
    bool busy_[ShmFrames::count] = {};             // held by the compositor
    int queued_ = -1;                              // written, to be attached
    int latest_ = -1;                              // attached last
    std::vector<uint32_t> staged_;                 // a frame waiting for a buffer
    uint32_t staged_width_ = 0, staged_height_ = 0;
};

std::unique_ptr<Window> open_window(std::string& error) {
    auto connection = std::make_unique<Connection>();
    if (!connection->open(error)) return nullptr;
    return std::make_unique<WaylandWindow>(std::move(connection));
}

bool compositor_reachable() {
    // Answering counts, not only accepting: a stopped compositor's socket
    // still accepts connections.
    Connection c;
    const auto deadline = std::chrono::steady_clock::now() + answer_timeout;
    c.display = connect_until(deadline);
    return c.display && c.roundtrip_until(deadline) > 0;
}

FrameExtents frame_extents() { return {}; }

bool current_mode(DisplayMode& mode) {
    Connection c;
    std::string error;
    if (!c.open(error)) return false;
    for (const Output& o : c.outputs) {
        if (o.mode_width > 0 && o.mode_height > 0) {
            mode = DisplayMode{display_mode_record_size, 32, static_cast<uint32_t>(o.mode_width),
                               static_cast<uint32_t>(o.mode_height), 0};
            return true;
        }
    }
    return false;
}

bool enumerate_mode(uint32_t index, DisplayMode& mode) { return index == 0 && wayland::current_mode(mode); }

int32_t output_scale() {
    Connection c;
    std::string error;
    return c.open(error) ? c.largest_scale() : 0;
}

bool is_wayland(Window& window) { return dynamic_cast<WaylandWindow*>(&window) != nullptr; }

bool connection_lost(Window& window) {
    auto* w = dynamic_cast<WaylandWindow*>(&window);
    return !w || w->seen_lost();
}

int32_t buffer_scale(Window& window) {
    auto* w = dynamic_cast<WaylandWindow*>(&window);
    return w ? w->scale() : 0;
}

}  // namespace tavik_library::platform::wayland

// Under the sanitizers only: libdecor's title-bar plugin draws with cairo and
// pango, which load fontconfig, glib and D-Bus. Those keep caches for the life
// of the process and never free them, and synchronise their own threads in
// ways the thread checker cannot see into, being built without it. Neither is
// a fault of this library or of a program using it, so the checkers skip
// them. (Here, in the file every Wayland window needs, so that a static link
// keeps it.)
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n"
           "leak:libfontconfig.so\n";
}
#endif
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libdecor-cairo.so\n"
           "race:libfontconfig.so\n"
           "race:libglib-2.0.so\n"
           "race:libgobject-2.0.so\n"
           "race:libpango-1.0.so\n"
           "race:libpangocairo-1.0.so\n"
           "race:libpangoft2-1.0.so\n"
           "race:libcairo.so\n"
           // pango's text shaping, from several windows' threads at once:
           // its caches are published with atomics the checker cannot see.
           "race:libharfbuzz.so\n"
           "race:libdbus-1.so\n"
           // libwayland-client's own lock, which only the window thread
           // takes while the window runs, is seen as still held once the
           // uninstrumented library has released it: a double lock and a
           // lock order are then reported that never happen.
           "mutex:libwayland-client.so\n"
           "deadlock:libwayland-client.so\n";
}
#endif
