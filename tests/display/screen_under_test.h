// The screens the backend-neutral display tests run on, and what a test
// does to a display's window there as a user would: look at it, point,
// click, type, close it.
//
//   headless         the in-memory screen: input posted to the window itself;
//   x11              an Xvfb of the test's own, played with xdotool;
//   wayland_seatless weston's headless backend, which has no seat at all: no
//                    input can come, everything else must work;
//   wayland_nested   weston's X11 backend in an Xvfb, played with xdotool.
//
// What the screen shows is read back as another program would: the
// headless window's pixels, the X window's image, weston's screenshots.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tavik/display/display.h"
#include "tavik/display/headless_display.h"
#include "tavik/display/keys.h"
#include "tavik/display/native_display_p.h"
#include "support/eventually.h"
#include "support/weston.h"
#include "support/x_server.h"

namespace tavik_test {

enum class ScreenKind { headless, x11, wayland_seatless, wayland_nested };

inline std::string screen_name(const testing::TestParamInfo<ScreenKind>& info) {
    switch (info.param) {
    case ScreenKind::headless: return "headless";
    case ScreenKind::x11: return "x11";
    case ScreenKind::wayland_seatless: return "wayland_seatless";
    case ScreenKind::wayland_nested: return "wayland_nested";
    }
    return "unknown";
}

// A display's buffer as the window should show it.
inline std::vector<uint32_t> pixels_of(const tavik_library::TavikDisplay& display) {
    return std::vector<uint32_t>(display.buffer, display.buffer + size_t{display.width} * display.height);
}

class ScreenUnderTest {
public:
    using TavikDisplay = tavik_library::TavikDisplay;
    enum class Button { left, right, middle };

    explicit ScreenUnderTest(ScreenKind kind) {
        namespace platform = tavik_library::platform;
        if (kind == ScreenKind::headless) {
            platform::headless::select();
            return;
        }
        if (kind == ScreenKind::x11) {
            x_server_ = std::make_unique<XServer>(800, 600);
            // Also keeps the server from resetting between two displays.
            observer_ = std::make_unique<Observer>(*x_server_);
            platform::select_backend(platform::Backend::x11);
            return;
        }
        weston_ = std::make_unique<Weston>(Weston::Options{.nested = kind == ScreenKind::wayland_nested});
        platform::select_backend(platform::Backend::wayland);
    }

    // Waits until the window shows exactly `pixels` (width x height), one
    // for one; false when it never does.
    bool shows(const TavikDisplay& display, const std::vector<uint32_t>& pixels, uint32_t width, uint32_t height) {
        if (observer_) {
            const xcb_window_t id = tavik_library::platform::x11::window_id(display);
            return id != 0 && eventually([&] {
                       const auto [w, h] = observer_->size(id);
                       return w == static_cast<int>(width) && h == static_cast<int>(height) &&
                              observer_->pixels(id, width, height) == pixels;
                   });
        }
        if (!weston_) {
            auto* w = tavik_library::platform::headless::window_of(display);
            return w && eventually([&] {
                       return w->presented_width() == width && w->presented_height() == height && w->pixels() == pixels;
                   });
        }
        uint32_t left = 0, top = 0;
        if (!eventually([&] { return weston_->screenshot().find(pixels, width, height, left, top); },
                        std::chrono::seconds(20))) {
            return false;
        }
        const auto [x, y] = weston_->output_origin();
        left_ = x + static_cast<int32_t>(left);
        top_ = y + static_cast<int32_t>(top);
        return true;
    }
    // The window shows the display's buffer as it is now.
    bool shows_buffer(const TavikDisplay& display) {
        return shows(display, pixels_of(display), display.width, display.height);
    }

    // --- A user's input: screens with a seat only. Call shows() first, so
    // that the window has been found on the screen.

    // Moves the pointer to a point of the client area.
    void point(const TavikDisplay& display, int32_t x, int32_t y) {
        if (observer_) {
            return xdotool({"mousemove", "--window", std::to_string(tavik_library::platform::x11::window_id(display)),
                            std::to_string(x), std::to_string(y)});
        }
        if (!weston_) return headless_window(display).move_pointer(x, y);
        xdotool({"mousemove", std::to_string(left_ + x), std::to_string(top_ + y)});
    }
    void click(const TavikDisplay& display, Button button) {
        namespace headless = tavik_library::platform::headless;
        if (!weston_ && !observer_) {
            return headless_window(display).click(button == Button::left    ? headless::left
                                                  : button == Button::right ? headless::right
                                                                            : headless::middle);
        }
        // X numbers the buttons left 1, middle 2, right 3.
        xdotool({"click", button == Button::left ? "1" : button == Button::right ? "3" : "2"});
    }
    // One notch away from the user.
    void turn_wheel(const TavikDisplay& display) {
        if (!weston_ && !observer_) return headless_window(display).turn_wheel(120);
        xdotool({"click", "4"});
    }
    // `code` is a key of display/keys.h with a name in key_name().
    void press_key(const TavikDisplay& display, uint32_t code) {
        if (!weston_ && !observer_) {
            // A letter types itself after its press, as a real keyboard's does.
            headless_window(display).press_key(code);
            if (code >= tavik_library::keys::a && code <= tavik_library::keys::z) {
                headless_window(display).type(code - tavik_library::keys::a + 'a');
            }
            return;
        }
        xdotool({"keydown", key_name(code)});
    }
    void release_key(const TavikDisplay& display, uint32_t code) {
        if (!weston_ && !observer_) return headless_window(display).release_key(code);
        xdotool({"keyup", key_name(code)});
    }
    // What a user does to close the window: the title bar's close button.
    void close(const TavikDisplay& display) {
        if (observer_) return observer_->request_close(tavik_library::platform::x11::window_id(display));
        if (!weston_) return headless_window(display).close();
        // The right end of the bar above the image.
        const int32_t right = left_ + static_cast<int32_t>(display.width * display.scale());
        xdotool({"mousemove", std::to_string(right - 12), std::to_string(top_ - 12)});
        xdotool({"click", "1"});
    }

    // Whether the pointer's image is drawn over the window now: on Wayland,
    // whether the screenshot of the window differs from its image where
    // the pointer is.
    bool pointer_drawn(const TavikDisplay& display) {
        if (observer_) return observer_->cursor_shows();
        if (!weston_) return headless_window(display).cursor_visible();
        const Screenshot shot = weston_->screenshot();
        const std::vector<uint32_t> image = pixels_of(display);
        const auto [origin_x, origin_y] = weston_->output_origin();
        const int32_t left = left_ - origin_x, top = top_ - origin_y;
        for (uint32_t y = 0; y < display.height; ++y)
            for (uint32_t x = 0; x < display.width; ++x) {
                const int64_t sx = int64_t{left} + x, sy = int64_t{top} + y;
                if (sx < 0 || sy < 0 || sx >= shot.width || sy >= shot.height) return true;
                const uint32_t shown = shot.at(static_cast<uint32_t>(sx), static_cast<uint32_t>(sy));
                if (shown != image[size_t{y} * display.width + x]) return true;
            }
        return false;
    }

private:
    static tavik_library::platform::headless::HeadlessWindow& headless_window(const TavikDisplay& display) {
        auto* w = tavik_library::platform::headless::window_of(display);
        if (!w) throw std::runtime_error("display has no headless window");
        return *w;
    }
    static std::string key_name(uint32_t code) {
        namespace keys = tavik_library::keys;
        switch (code) {
        case keys::a: return "a";
        case keys::q: return "q";
        case keys::escape: return "Escape";
        case keys::enter: return "Return";
        case keys::shift: return "shift";
        default: throw std::runtime_error("no key name for code " + std::to_string(code));
        }
    }
    static void xdotool(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "xdotool");
        if (run(arguments) != 0) throw std::runtime_error("xdotool " + arguments[1] + " failed");
    }

    std::unique_ptr<XServer> x_server_;
    std::unique_ptr<Observer> observer_;
    std::unique_ptr<Weston> weston_;
    int32_t left_ = 0, top_ = 0;  // the client area on the X screen weston is nested in
};

}  // namespace tavik_test
