// The window thread's handler: platform events become the display's event
// state and the events of its input queue. State and queue first, then
// has_event, then the wake-up, so a woken thread sees what woke it.
#include "tavik/display/display.h"
#include "tavik/display/keys.h"
#include "tavik/display/timing.h"
#include "tavik/display/wakeup_p.h"

namespace tavik_library {

using platform::EventKind;

namespace {

// The modifier bit a key holds down, 0 for other keys.
uint32_t modifier_of(uint32_t code) {
    switch (code) {
    case keys::shift: return TavikInputEvent::shift;
    case keys::control: return TavikInputEvent::control;
    case keys::alt: return TavikInputEvent::alt;
    default: return 0;
    }
}

// Writes the UTF-8 form of a character into `out` (room for 4 bytes and the
// terminator). Controls, surrogates and values past U+10FFFF are no text:
// false.
bool utf8_text(uint32_t point, char (&out)[5]) {
    if (point < 0x20 || (point >= 0x7F && point < 0xA0) || (point >= 0xD800 && point < 0xE000) ||
        point > 0x10FFFF) {
        return false;
    }
    const auto byte = [](uint32_t value) { return static_cast<char>(value); };
    if (point < 0x80) {
        out[0] = byte(point);
    } else if (point < 0x800) {
        out[0] = byte(0xC0 | (point >> 6));
        out[1] = byte(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        out[0] = byte(0xE0 | (point >> 12));
        out[1] = byte(0x80 | ((point >> 6) & 0x3F));
        out[2] = byte(0x80 | (point & 0x3F));
    } else {
        out[0] = byte(0xF0 | (point >> 18));
        out[1] = byte(0x80 | ((point >> 12) & 0x3F));
        out[2] = byte(0x80 | ((point >> 6) & 0x3F));
        out[3] = byte(0x80 | (point & 0x3F));
    }
    return true;
}

}  // namespace

void TavikDisplay::signal() {
    has_event = true;
    detail::signal_wakeup();
}

void TavikDisplay::clear_histories() {
    for (auto& entry : button_history) entry = 0;
    for (auto& entry : key_history) entry = 0;
    input_queue.clear();
    input_modifiers = 0;
}

void TavikDisplay::queue_input(const platform::Event& event) {
    TavikInputEvent input;
    input.x = mouse_x;
    input.y = mouse_y;
    switch (event.kind) {
    case EventKind::move:
        input.kind = TavikInputKind::move;
        input.window_x = window_x;
        input.window_y = window_y;
        break;
    case EventKind::size:
        input.kind = TavikInputKind::resize;
        input.width = window_width;
        input.height = window_height;
        break;
    case EventKind::close: input.kind = TavikInputKind::close; break;
    case EventKind::key_down:
    case EventKind::key_up:
        input.kind = event.kind == EventKind::key_down ? TavikInputKind::key_down : TavikInputKind::key_up;
        input.code = event.code;
        input.repeat = event.kind == EventKind::key_down && event.repeat;
        break;
    case EventKind::text:
        if (!utf8_text(event.code, input.text)) return;
        input.kind = TavikInputKind::text;
        input.code = event.code;
        break;
    case EventKind::mouse_move: input.kind = TavikInputKind::pointer_move; break;
    case EventKind::button_down:
    case EventKind::button_up:
        input.kind = event.kind == EventKind::button_down ? TavikInputKind::button_down : TavikInputKind::button_up;
        input.code = event.code;
        break;
    case EventKind::wheel:
        input.kind = TavikInputKind::wheel;
        input.delta = static_cast<int16_t>(event.delta);
        break;
    case EventKind::paint:
    case EventKind::set_cursor: return;
    }
    switch (event.kind) {
    case EventKind::key_down:
    case EventKind::key_up:
    case EventKind::text:
    case EventKind::mouse_move:
    case EventKind::button_down:
    case EventKind::button_up:
    case EventKind::wheel: {
        // A backend may report the modifiers as they were before the event's
        // own key or after it; the queue says after.
        input_modifiers = event.modifiers;
        const uint32_t own = event.kind == EventKind::key_down || event.kind == EventKind::key_up
                                 ? modifier_of(event.code)
                                 : 0;
        if (event.kind == EventKind::key_down) input_modifiers |= own;
        if (event.kind == EventKind::key_up) input_modifiers &= ~own;
        break;
    }
    default: break;  // window events carry the modifiers last seen
    }
    input.modifiers = input_modifiers;
    input.time = tavik::milliseconds_now();
    input_queue.push(input);
}

void TavikDisplay::shift_history(std::atomic<uint32_t>* history) {
    // Entry 255 falls off; entry 0 keeps its value until the caller sets it.
    for (int i = 255; i > 0; --i) history[i] = history[i - 1].load();
}

bool TavikDisplay::records(platform::EventKind kind) const {
    // The lowest `events` level at which each kind is recorded.
    static constexpr uint32_t level[] = {
        1,  // move
        1,  // size
        1,  // paint
        1,  // close
        2,  // key_down
        3,  // key_up
        2,  // mouse_move
        2,  // button_down
        3,  // button_up
        2,  // wheel
        3,  // set_cursor
        2,  // text
    };
    return events >= level[static_cast<uint32_t>(kind)];
}

void TavikDisplay::handle_event(const platform::Event& received) {
    if (!records(received.kind)) return;
    // Sizes, keys and motions come coalesced: the values of the newest event
    // of a burst, so the state ends as the user left it.
    platform::Event event = received;

    switch (event.kind) {
    case EventKind::move: {
        // Positions travel as signed 16-bit values.
        const int32_t x = static_cast<int16_t>(event.x);
        const int32_t y = static_cast<int16_t>(event.y);
        std::lock_guard<std::mutex> lock(mutex);
        if (x != window_x || y != window_y) {
            window_x = x;
            window_y = y;
            is_moved = true;
            queue_input(event);
            signal();
        }
        break;
    }
    case EventKind::size: {
        const uint32_t w = static_cast<uint16_t>(event.width);
        const uint32_t h = static_cast<uint16_t>(event.height);
        std::lock_guard<std::mutex> lock(mutex);
        if (w != 0 && h != 0 && fit_) {
            fit_window_to(w, h);
            if (device_context && !is_closed) present_scaled();
        }
        // Compared with the buffer at its scale: a minimised window (0 x 0)
        // or one given back the buffer's size records nothing.
        if (w != 0 && h != 0 && (w != window_size(width) || h != window_size(height))) {
            window_width = buffer_size(w);
            window_height = buffer_size(h);
            mouse_x = -1;
            mouse_y = -1;
            is_resized = true;
            queue_input(event);
            signal();
        }
        break;
    }
    case EventKind::paint:
        paint();
        break;
    case EventKind::close:
        // Lost before closed: whoever sees the close sees why it came.
        if (event.code == platform::close_lost) is_lost = true;
        mouse_x = -1;
        mouse_y = -1;
        window_x = 0;
        window_y = 0;
        shift_history(button_history);
        shift_history(key_history);
        button = 0;
        key = 0;
        is_closed = true;
        // Hidden, not destroyed: move() shows it again. A lost window is
        // gone, and its loop ends after this event.
        if (!is_lost) window->show(false);
        queue_input(event);
        signal();
        break;
    case EventKind::key_down:
        // The fields record a burst of presses once; the input queue has
        // each from the window's run observer.
        shift_history(key_history);
        key = event.code;
        signal();
        break;
    case EventKind::key_up:
        shift_history(key_history);
        key = 0;
        signal();
        break;
    case EventKind::text:
        queue_input(event);
        signal();
        break;
    case EventKind::mouse_move: {
        uint32_t x = buffer_coordinate(static_cast<uint16_t>(event.x));
        uint32_t y = buffer_coordinate(static_cast<uint16_t>(event.y));
        uint32_t buffer_width, buffer_height;
        {
            std::lock_guard<std::mutex> lock(mutex);
            buffer_width = width;
            buffer_height = height;
            int32_t fitted_x, fitted_y;
            if (fitted_coordinate(static_cast<uint16_t>(event.x), static_cast<uint16_t>(event.y), fitted_x, fitted_y)) {
                x = fitted_x < 0 ? UINT32_MAX : uint32_t(fitted_x);
                y = fitted_y < 0 ? UINT32_MAX : uint32_t(fitted_y);
            }
        }
        const bool inside = x < buffer_width && y < buffer_height;
        mouse_x = inside ? static_cast<int32_t>(x) : -1;
        mouse_y = inside ? static_cast<int32_t>(y) : -1;
        queue_input(event);
        signal();
        break;
    }
    case EventKind::button_down:
        shift_history(button_history);
        button |= event.code;
        queue_input(event);
        signal();
        break;
    case EventKind::button_up:
        shift_history(button_history);
        button &= ~event.code;
        queue_input(event);
        signal();
        break;
    case EventKind::wheel:
        wheel_notches += static_cast<int16_t>(event.delta) / 120;
        queue_input(event);
        signal();
        break;
    case EventKind::set_cursor:
        window->set_cursor_visible(cursor_visible);
        break;
    }
}

}  // namespace tavik_library
