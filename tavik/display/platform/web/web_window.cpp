#include "tavik/display/platform/web/web_window_p.h"

#include <emscripten/emscripten.h>

#include <algorithm>

#include "tavik/display/platform/clamp_p.h"
#include "tavik/display/platform/latin1_p.h"
#include "tavik/display/platform/web/web_library_p.h"

namespace tavik_library::platform::web {

namespace {

int to_int(uint32_t size) { return static_cast<int>(std::min<uint32_t>(size, INT32_MAX)); }

// 0x00RRGGBB to the bytes R, G, B, A of a canvas, opaque.
uint32_t canvas_pixel(uint32_t pixel) {
    return 0xFF000000u | ((pixel >> 16) & 0xFFu) | (pixel & 0xFF00u) | ((pixel & 0xFFu) << 16);
}

}  // namespace

WebWindow::~WebWindow() {
    // Once this returns, the main thread hands this window no more events.
    if (id_ != 0) tavik_web_destroy(id_);
}

void WebWindow::create(const WindowSpec& spec) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        width_ = spec.outer_width;
        height_ = spec.outer_height;
        if (!spec.framed || !spec.default_position) {
            x_ = spec.x;
            y_ = spec.y;
        }
    }
    // A borderless window is a display's full screen, or the backdrop
    // behind one: the window at the screen's origin that covers it all.
    bool backdrop = false;
    if (!spec.framed && spec.x == 0 && spec.y == 0) {
        const int w = tavik_web_screen_size(0), h = tavik_web_screen_size(1);
        backdrop = to_int(spec.outer_width) == w && to_int(spec.outer_height) == h;
    }
    const std::string caption = utf8_from_latin1(spec.caption ? spec.caption : "");
    id_ = tavik_web_create(this, caption.c_str(), to_int(spec.outer_width), to_int(spec.outer_height),
                           spec.visible ? 1 : 0, spec.framed ? 0 : 1, backdrop ? 1 : 0);
    if (spec.visible) events_.push(Event{EventKind::paint});
}

void WebWindow::begin_event_loop() { events_.begin(); }

bool WebWindow::next_event(Event& event) {
    // Every event is pushed by the main thread or by the program's.
    if (events_.wait_take(event)) return true;
    events_.end();
    return false;
}

void WebWindow::quit() { events_.close(); }

void WebWindow::show(bool visible) {
    tavik_web_show(id_, visible ? 1 : 0);
    if (visible) {
        tavik_web_focus(id_);
        events_.push(Event{EventKind::paint});
    }
}

Rect WebWindow::outer_rect() {
    std::lock_guard<std::mutex> lock(mutex_);
    return Rect{x_, y_, clamp_to<int32_t>(int64_t{x_} + width_), clamp_to<int32_t>(int64_t{y_} + height_)};
}

void WebWindow::set_outer_position(int32_t x, int32_t y) {
    std::lock_guard<std::mutex> lock(mutex_);
    x_ = x;
    y_ = y;
}

void WebWindow::set_outer_size(uint32_t width, uint32_t height) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (width == width_ && height == height_) return;
        width_ = width;
        height_ = height;
    }
    tavik_web_set_size(id_, to_int(width), to_int(height));
    Event size{EventKind::size};
    size.width = width;
    size.height = height;
    events_.wait_handled(events_.push(size));
    // The canvas was cleared by its new size.
    events_.push(Event{EventKind::paint});
}

void WebWindow::set_caption(const char* caption) {
    tavik_web_set_caption(id_, utf8_from_latin1(caption ? caption : "").c_str());
}

void WebWindow::raise_and_focus() { tavik_web_focus(id_); }

void WebWindow::set_cursor_visible(bool visible) { tavik_web_set_cursor(id_, visible ? 1 : 0); }

void WebWindow::warp_pointer(int32_t x, int32_t y) {
    Event motion{EventKind::mouse_move};
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const int64_t target_x = int64_t{x} - x_, target_y = int64_t{y} - y_;
        if (inside_) {
            offset_x_ = target_x - pointer_x_;
            offset_y_ = target_y - pointer_y_;
        }
        motion.x = clamp_to<int32_t>(target_x);
        motion.y = clamp_to<int32_t>(target_y);
    }
    events_.push(motion);
}

void WebWindow::send_set_cursor() { events_.wait_handled(events_.push(Event{EventKind::set_cursor})); }

void WebWindow::present(const uint32_t* pixels, uint32_t width, uint32_t height) {
    if (!pixels || width == 0 || height == 0 || id_ == 0) return;
    std::lock_guard<std::mutex> lock(present_mutex_);
    const size_t count = size_t{width} * height;
    rgba_.resize(count);
    std::transform(pixels, pixels + count, rgba_.begin(), canvas_pixel);
    tavik_web_present(id_, rgba_.data(), to_int(width), to_int(height));
}

void WebWindow::receive(Event event) {
    if (event.kind == EventKind::size) {
        // The page's container gave the canvas a new size.
        {
            std::lock_guard<std::mutex> lock(mutex_);
            width_ = event.width;
            height_ = event.height;
        }
        tavik_web_set_size(id_, to_int(event.width), to_int(event.height));
        // The new size cleared the canvas: it is drawn again.
        events_.push(event);
        events_.push(Event{EventKind::paint});
        return;
    }
    if (event.kind == EventKind::mouse_move) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (event.x < 0 || event.y < 0) {
            // Left: the offset of a warp ends with it.
            inside_ = false;
            offset_x_ = offset_y_ = 0;
        } else {
            inside_ = true;
            pointer_x_ = event.x;
            pointer_y_ = event.y;
            // Reported from where a warp put it, within the canvas.
            if (offset_x_ != 0 || offset_y_ != 0) {
                const int64_t right = std::max<int64_t>(int64_t{width_} - 1, 0);
                const int64_t bottom = std::max<int64_t>(int64_t{height_} - 1, 0);
                event.x = clamp_to<int32_t>(std::clamp<int64_t>(event.x + offset_x_, 0, right));
                event.y = clamp_to<int32_t>(std::clamp<int64_t>(event.y + offset_y_, 0, bottom));
            }
        }
    }
    events_.push(event);
}

}  // namespace tavik_library::platform::web

// Called by web_library.js on the browser's main thread for each event of a
// canvas; `window` is the one that made the canvas, alive until its
// tavik_web_destroy() has returned.
extern "C" EMSCRIPTEN_KEEPALIVE void tavik_web_event(void* window, int kind, int x, int y, int width, int height,
                                                     int code, int delta, int modifiers) {
    using namespace tavik_library::platform;
    Event event;
    event.kind = static_cast<EventKind>(kind);
    event.x = x;
    event.y = y;
    event.width = static_cast<uint32_t>(width);
    event.height = static_cast<uint32_t>(height);
    event.code = static_cast<uint32_t>(code);
    event.delta = delta;
    event.modifiers = static_cast<uint32_t>(modifiers);
    if (event.kind == EventKind::key_down) {  // the page's repeat flag, in the delta
        event.repeat = delta != 0;
        event.delta = 0;
    }
    static_cast<web::WebWindow*>(window)->receive(event);
}
