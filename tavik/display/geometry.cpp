// Window size, position, title and full screen.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include "tavik/display/display.h"
#include "tavik/display/frame_offsets_p.h"
#include "tavik/display/platform/clamp_p.h"
#include "tavik/display/window_limits_p.h"
#include "tavik/image/pixel_math_p.h"
#include "tavik/report/exception.h"

namespace tavik_library {

namespace {

using platform::clamp_to;

// A size argument: positive as given, negative a percentage of `current`
// (at most 2^31 x (2^32 - 1) / 100 before the clamp: no overflow in 64 bits).
uint32_t requested_size(int size, uint32_t current) {
    const int64_t result = size > 0 ? int64_t{size} : -int64_t{size} * current / 100;
    return platform::clamp_size_to<uint32_t>(result);
}

// The top-left corner that centres `size` pixels on `screen` pixels.
int centred(uint32_t screen, uint32_t size) { return clamp_to<int>((int64_t{screen} - int64_t{size}) / 2); }

}  // namespace

TavikDisplay& TavikDisplay::resize(int w, int h, bool redraw) {
    if (w == 0 || h == 0) {
        throw TavikArgumentException("TavikDisplay::resize() : Specified window size (%d,%d) is not valid.", w, h);
    }
    const uint32_t new_width = requested_size(w, width);
    const uint32_t new_height = requested_size(h, height);
    const bool buffer_changes = new_width != width || new_height != height;
    // Above scale 1 the window size fields count whole buffer pixels, so a
    // user's resize to a size between two of them may leave them equal to
    // the buffer's: the window is given its size back all the same.
    const bool window_changes =
        new_width != window_width || new_height != window_height || (is_resized && scale_ > 1);
    if (!buffer_changes && !window_changes) return *this;
    detail::check_window_fits("TavikDisplay::resize()", new_width, new_height, scale_);

    // The new buffer is made first, so a size too large to allocate leaves
    // the window as it was.
    std::unique_ptr<uint32_t[]> new_buffer;
    std::vector<uint32_t> new_scaled_pixels;
    if (buffer_changes) {
        new_buffer.reset(new uint32_t[detail::checked_element_count<uint32_t>(new_width, new_height, 1, 1)]);
        new_scaled_pixels = scaled_pixels_for(new_width, new_height, scale_);
        if (redraw) {
            rescale_buffer(buffer, width, height, new_buffer.get(), new_width, new_height);
        } else {
            std::memset(new_buffer.get(), 128, size_t{new_width} * new_height * sizeof(uint32_t));
        }
    }

    // The window thread handles the Size event before this returns, and its
    // handler takes the mutex: it must not be held here.
    if (window) {
        const platform::FrameExtents e = platform::frame_extents();
        window->set_outer_size(clamp_to<uint32_t>(int64_t{window_size(new_width)} + e.left + e.right),
                               clamp_to<uint32_t>(int64_t{window_size(new_height)} + e.top + e.bottom));
    }
    window_width = new_width;
    window_height = new_height;
    is_resized = false;

    if (buffer_changes) {
        std::unique_lock<std::mutex> lock = lock_buffer();
        delete[] buffer;
        buffer = new_buffer.release();
        fit_window_width_ = fit_window_height_ = 0;  // the window has the buffer's size again
        scaled_pixels_.swap(new_scaled_pixels);
        bitmap_info.header.width = static_cast<int32_t>(new_width);
        bitmap_info.header.height = -static_cast<int32_t>(new_height);
        width = new_width;
        height = new_height;
    }
    if (is_fullscreen) {
        // Centred as the window thread places it: on a screen smaller than
        // the buffer the window overhangs evenly instead of leaving it.
        move(centred(screen_width(), window_size(width)), centred(screen_height(), window_size(height)));
    }
    if (redraw) paint();
    return *this;
}

TavikDisplay& TavikDisplay::move(int x, int y) {
    // A lost window has no thread left to run it: the display stays closed
    // rather than be marked open with nothing behind it.
    if (is_lost) return *this;
    // Only a display closed before the call is shown: a close the user makes
    // while the window is being moved stays a close.
    const bool was_closed = is_closed;
    if (window) {
        const detail::FrameOffsets offsets = detail::frame_offsets();
        if (is_fullscreen) {
            window->set_outer_position(x, y);
        } else {
            window->set_outer_position(clamp_to<int32_t>(int64_t{x} - offsets.left),
                                       clamp_to<int32_t>(int64_t{y} - offsets.top));
        }
    }
    window_x = x;
    window_y = y;
    is_moved = false;
    if (was_closed && window) {
        is_closed = false;
        if (is_fullscreen) enter_fullscreen();
        window->show(true);
        update_window_position();
    }
    return paint();
}

TavikDisplay& TavikDisplay::update_window_position() {
    if (is_closed || !window) {
        window_x = -1;
        window_y = -1;
        return *this;
    }
    // A full-screen window has no frame: its outer corner is the client's.
    const detail::FrameOffsets offsets = is_fullscreen ? detail::FrameOffsets{} : detail::frame_offsets();
    const platform::Rect rect = window->outer_rect();
    window_x = clamp_to<int32_t>(int64_t{rect.left} + offsets.left);
    window_y = clamp_to<int32_t>(int64_t{rect.top} + offsets.top);
    return *this;
}

TavikDisplay& TavikDisplay::set_title(const char* format, ...) {
    // Longer titles are cut to the 1023 characters that fit.
    char text[1024] = {};
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    const size_t length = std::strlen(text);
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length + 1);
    delete[] title;
    title = copy;
    if (window) window->set_caption(text);
    return *this;
}

uint32_t TavikDisplay::screen_width() {
    platform::DisplayMode mode;
    return platform::current_mode(mode) ? mode.width : 0;
}

uint32_t TavikDisplay::screen_height() {
    platform::DisplayMode mode;
    return platform::current_mode(mode) ? mode.height : 0;
}

void TavikDisplay::enter_fullscreen() {
    background_window.reset();
    if (!is_fullscreen || is_closed) {
        saved_mode.size = 0;
        return;
    }
    // The smallest mode that holds the buffer, the deepest among equals; a
    // later mode wins a tie, so the enumeration order matters.
    uint32_t best_index = 0, best_bits = 0;
    uint32_t best_width = UINT32_MAX, best_height = UINT32_MAX;
    platform::DisplayMode mode;
    for (uint32_t index = 0; platform::enumerate_mode(index, mode); ++index) {
        if (mode.width >= window_size(width) && mode.height >= window_size(height) &&
            mode.bits_per_pixel >= best_bits && mode.width <= best_width && mode.height <= best_height) {
            best_index = index;
            best_bits = mode.bits_per_pixel;
            best_width = mode.width;
            best_height = mode.height;
        }
    }
    // A display closed by the user and shown again by move() comes here a
    // second time, with the screen already switched: the mode to restore is
    // still the one saved the first time.
    const bool already_saved = saved_mode.size != 0;
    if (best_bits != 0) {
        if (!already_saved && platform::current_mode(saved_mode)) saved_mode.size = platform::display_mode_record_size;
        if (saved_mode.size != 0 && platform::enumerate_mode(best_index, mode)) platform::change_mode(mode);
    } else if (!already_saved) {
        saved_mode.size = 0;
    }
    const uint32_t screen_w = screen_width(), screen_h = screen_height();
    if (screen_w == window_size(width) && screen_h == window_size(height)) return;

    // A borderless backdrop covers the rest of the screen.
    std::string error;
    background_window = platform::open_window(error);
    if (!background_window) return;
    platform::WindowSpec spec;
    spec.caption = " ";
    spec.framed = false;
    spec.visible = true;
    spec.default_position = false;
    spec.outer_width = screen_w;
    spec.outer_height = screen_h;
    spec.client_create = &client_create;
    background_window->create(spec);
    background_window->raise_and_focus();
}

}  // namespace tavik_library
