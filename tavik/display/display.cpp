// TavikDisplay's life: construction, assign, the window thread, reset.
#include "tavik/display/display.h"

#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "tavik/display/frame_offsets_p.h"
#include "tavik/display/platform/clamp_p.h"
#include "tavik/display/wakeup_p.h"
#include "tavik/display/window_limits_p.h"
#include "tavik/image/pixel_math_p.h"
#include "tavik/image/stats.h"
#include "tavik/report/exception.h"

namespace tavik_library {

TavikDisplay::TavikDisplay(const Tavik<unsigned char>& image, const char* title, uint32_t normalization,
                           uint32_t events, bool is_fullscreen, bool is_closed) {
    if (image.is_empty()) {
        throw TavikArgumentException("TavikDisplay::TavikDisplay() : Specified input image (%u,%u,%u,%u,%p) is empty.",
                                     image.width, image.height, image.depth, image.channels,
                                     static_cast<const void*>(image.data));
    }
    // A volume is shown as its three slices through the centre.
    Tavik<unsigned char> projections;
    if (image.depth != 1) projections = image.get_projections(image.width / 2, image.height / 2, image.depth / 2);
    const Tavik<unsigned char>& shown = image.depth != 1 ? projections : image;

    open(shown.width, shown.height, title, normalization, events, is_fullscreen, is_closed,
         "TavikDisplay::TavikDisplay()");
    // A constructor that fails runs no destructor: what open() made is
    // closed here, its thread joined.
    try {
        if (this->normalization == 2) {
            const TavikStats stats(shown, false);
            norm_min = stats.min;
            norm_max = stats.max;
        }
        _render_image(shown);
        paint();
    } catch (...) {
        reset();
        throw;
    }
}

TavikDisplay::~TavikDisplay() { reset(); }

TavikDisplay& TavikDisplay::assign(uint32_t width, uint32_t height, const char* title, uint32_t normalization,
                                   uint32_t events, bool is_fullscreen, bool is_closed) {
    open(width, height, title, normalization, events, is_fullscreen, is_closed, "TavikDisplay::assign()");
    return *this;
}

void TavikDisplay::open(uint32_t new_width, uint32_t new_height, const char* new_title, uint32_t new_normalization,
                        uint32_t new_events, bool new_is_fullscreen, bool new_is_closed, const char* caller) {
    // The copy comes first, so the display's own title may be passed.
    std::unique_ptr<char[]> title_copy;
    if (new_title) {
        const size_t length = std::strlen(new_title);
        title_copy.reset(new char[length + 1]);
        std::memcpy(title_copy.get(), new_title, length + 1);
    }
    // A window larger than the window system holds is refused while the
    // display is still as it was.
    detail::check_window_fits(caller, new_width, new_height, scale_);
    // Whatever the display holds goes, also a buffer or a title that a
    // display without a window was given by resize() or set_title().
    reset();

    // Everything that can fail is done before anything is opened.
    std::unique_ptr<uint32_t[]> new_buffer(
        new uint32_t[detail::checked_element_count<uint32_t>(new_width, new_height, 1, 1)]);
    std::vector<uint32_t> new_scaled_pixels = scaled_pixels_for(new_width, new_height, scale_);
    std::string error;
    std::unique_ptr<platform::Window> new_window = platform::open_window(error);
    if (!new_window) throw TavikArgumentException("%s : %s", caller, error.c_str());

    // From here on the display owns what it holds: a failure closes it all
    // again, and the window thread is joined or was never started.
    title = title_copy.release();
    scaled_pixels_.swap(new_scaled_pixels);
    try {
        start(new_width, new_height, new_is_fullscreen, new_normalization, new_events, new_is_closed,
              std::move(new_buffer), std::move(new_window));
    } catch (...) {
        reset();
        throw;
    }
}

void TavikDisplay::start(uint32_t new_width, uint32_t new_height, bool new_is_fullscreen,
                         uint32_t new_normalization, uint32_t new_events, bool new_is_closed,
                         std::unique_ptr<uint32_t[]> new_buffer, std::unique_ptr<platform::Window> new_window) {
    width = new_width;
    height = new_height;
    is_fullscreen = new_is_fullscreen;
    normalization = new_normalization & 3;
    events = new_events & 3;

    wheel_notches = 0;
    window_x = 0;
    window_y = 0;
    mouse_x = -1;
    mouse_y = -1;
    clear_histories();
    frame_timer = 0;
    has_event = false;
    is_moved = false;
    is_resized = false;
    is_closed = new_is_closed;
    is_lost = false;
    cursor_visible = true;

    if (is_fullscreen) enter_fullscreen();

    buffer = new_buffer.release();
    window = std::move(new_window);
    const char* caption = title ? title : " ";
    if (events == 0) {
        create_window(caption);
        return;
    }
    window_thread_failure = nullptr;
    thread = std::thread([this, caption] { run_window_thread(caption); });
    created_event.wait();
    if (window_thread_failure) {
        thread.join();
        std::rethrow_exception(std::exchange(window_thread_failure, nullptr));
    }
}

void TavikDisplay::run_window_thread(const char* caption) {
    // A window that cannot be made is the creator's failure: it is handed
    // over, and the thread ends without a loop.
    try {
        create_window(caption);
        // Every key press and release, and the text the presses type, goes
        // into the input queue, also those that the fields see as one.
        window->observe_runs([this](const platform::Event& event) {
            using platform::EventKind;
            if (event.kind == EventKind::key_down || event.kind == EventKind::key_up || event.kind == EventKind::text) {
                if (records(event.kind)) queue_input(event);
            }
        });
        window->begin_event_loop();
    } catch (...) {
        window_thread_failure = std::current_exception();
        created_event.set();
        return;
    }
    created_event.set();

    platform::Event event;
    for (;;) {
        try {
            if (!window->next_event(event)) break;
            handle_event(event);
        } catch (const std::bad_alloc&) {
            // Nobody on this thread could be told: the event is dropped and
            // the loop goes on.
        }
    }
}

void TavikDisplay::create_window(const char* caption) {
    bitmap_info.header = platform::BitmapHeader{};
    bitmap_info.header.size = 40;
    bitmap_info.header.width = static_cast<int32_t>(width);
    bitmap_info.header.height = -static_cast<int32_t>(height);
    bitmap_info.header.planes = 1;
    bitmap_info.header.bit_count = 32;
    bitmap_info.header.compression = 0;
    bitmap_info.header.x_pels_per_meter = 1;
    bitmap_info.header.y_pels_per_meter = 1;

    const detail::FrameOffsets offsets = detail::frame_offsets();
    platform::WindowSpec spec;
    spec.caption = caption;
    spec.visible = !is_closed;
    spec.client_create = &client_create;
    if (!is_fullscreen) {
        spec.framed = true;
        spec.default_position = true;
        spec.outer_width = platform::clamp_to<uint32_t>(int64_t{window_size(width)} + 2 * int64_t{offsets.left});
        spec.outer_height = platform::clamp_to<uint32_t>(int64_t{window_size(height)} + offsets.vertical_growth);
        window->create(spec);
        if (is_closed) {
            window_x = 0;
            window_y = 0;
        } else {
            const platform::Rect rect = window->outer_rect();
            window_x = platform::clamp_to<int32_t>(int64_t{rect.left} + offsets.left);
            window_y = platform::clamp_to<int32_t>(int64_t{rect.top} + offsets.top);
        }
    } else {
        spec.framed = false;
        spec.default_position = false;
        // Centred; on a screen smaller than the buffer the window overhangs
        // it evenly on both sides.
        spec.x = platform::clamp_to<int32_t>((int64_t{screen_width()} - window_size(width)) / 2);
        spec.y = platform::clamp_to<int32_t>((int64_t{screen_height()} - window_size(height)) / 2);
        spec.outer_width = window_size(width);
        spec.outer_height = window_size(height);
        window->create(spec);
        window_x = 0;
        window_y = 0;
    }
    window->raise_and_focus();
    device_context = window.get();

    window_width = width;
    window_height = height;
    mouse_x = -1;
    mouse_y = -1;
    wheel_notches = 0;
    clear_histories();
    has_event = false;
    is_moved = false;
    is_resized = false;
}

TavikDisplay& TavikDisplay::reset() {
    if (window) {
        if (thread.joinable()) {
            // No event reaches the display once the thread has been joined.
            window->quit();
            thread.join();
        }
        device_context = nullptr;
        window.reset();
    }
    delete[] buffer;
    buffer = nullptr;
    delete[] title;
    title = nullptr;
    if (is_fullscreen) {
        background_window.reset();
        if (saved_mode.size != 0) platform::change_mode(saved_mode);
        saved_mode.size = 0;
        is_fullscreen = false;
    }
    width = height = normalization = events = 0;
    has_event = false;
    is_moved = false;
    is_resized = false;
    is_closed = true;
    is_lost = false;
    wheel_notches = 0;
    mouse_x = 0;
    mouse_y = 0;
    window_width = 0;
    window_height = 0;
    window_x = 0;
    window_y = 0;
    clear_histories();
    norm_min = 0.0;
    norm_max = 0.0;
    return *this;
}

std::unique_lock<std::mutex> TavikDisplay::lock_buffer() {
    // A display without events has no second thread to keep out.
    if (events == 0) return std::unique_lock<std::mutex>();
    return std::unique_lock<std::mutex>(mutex);
}

}  // namespace tavik_library
