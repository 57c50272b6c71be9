// The window thread's handler: platform events become the display's event
// state. State first, then has_event, then the wake-up, so a woken thread
// sees what woke it.
#include "display/display.h"
#include "display/wakeup_p.h"

namespace tavik_library {

using platform::EventKind;

void TavikDisplay::signal() {
    has_event = true;
    detail::signal_wakeup();
}

void TavikDisplay::clear_histories() {
    for (auto& entry : button_history) entry = 0;
    for (auto& entry : key_history) entry = 0;
}

void TavikDisplay::shift_history(std::atomic<uint32_t>* history) {
    // Entry 255 falls off; entry 0 keeps its value until the caller sets it.
    for (int i = 255; i > 0; --i) history[i] = history[i - 1].load();
}

void TavikDisplay::handle_event(const platform::Event& received) {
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
    };
    if (events < level[static_cast<uint32_t>(received.kind)]) return;
    // Sizes, keys and motions are coalesced: drop_pending() leaves the values
    // of the newest event of the burst here, so the state ends as the user left it.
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
            signal();
        }
        break;
    }
    case EventKind::size: {
        window->drop_pending(event);
        const uint32_t w = static_cast<uint16_t>(event.width);
        const uint32_t h = static_cast<uint16_t>(event.height);
        std::lock_guard<std::mutex> lock(mutex);
        // Compared with the buffer at its scale: a minimised window (0 x 0)
        // or one given back the buffer's size records nothing.
        if (w != 0 && h != 0 && (w != window_size(width) || h != window_size(height))) {
            window_width = buffer_size(w);
            window_height = buffer_size(h);
            mouse_x = -1;
            mouse_y = -1;
            is_resized = true;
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
        signal();
        break;
    case EventKind::key_down:
        window->drop_pending(event);
        shift_history(key_history);
        key = event.code;
        signal();
        break;
    case EventKind::key_up:
        window->drop_pending(event);
        shift_history(key_history);
        key = 0;
        signal();
        break;
    case EventKind::mouse_move: {
        window->drop_pending(event);
        const uint32_t x = buffer_coordinate(static_cast<uint16_t>(event.x));
        const uint32_t y = buffer_coordinate(static_cast<uint16_t>(event.y));
        uint32_t buffer_width, buffer_height;
        {
            std::lock_guard<std::mutex> lock(mutex);
            buffer_width = width;
            buffer_height = height;
        }
        const bool inside = x < buffer_width && y < buffer_height;
        mouse_x = inside ? static_cast<int32_t>(x) : -1;
        mouse_y = inside ? static_cast<int32_t>(y) : -1;
        signal();
        break;
    }
    case EventKind::button_down:
        shift_history(button_history);
        button |= event.code;
        signal();
        break;
    case EventKind::button_up:
        shift_history(button_history);
        button &= ~event.code;
        signal();
        break;
    case EventKind::wheel:
        wheel_notches += static_cast<int16_t>(event.delta) / 120;
        signal();
        break;
    case EventKind::set_cursor:
        window->set_cursor_visible(cursor_visible);
        break;
    }
}

}  // namespace tavik_library
