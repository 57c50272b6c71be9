// A virtual X server of a test's own, and a client that looks at its windows.
//
// Each XServer starts Xvfb on a display it picks itself (-displayfd: the
// server writes its number once it accepts clients), without TCP, and points
// DISPLAY at it. Observer is a plain X connection that looks at windows and
// acts on them the way any other client would.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "support/process.h"

namespace tavik_test {

class XServer {
public:
    // `arguments` go to Xvfb after the usual ones; `launcher` (a command and
    // its arguments) runs Xvfb, such as unshare to give it namespaces of its own.
    explicit XServer(uint32_t width = 1280, uint32_t height = 1024, const std::vector<std::string>& arguments = {},
                     const std::vector<std::string>& launcher = {}) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        // The server writes its display number to a descriptor of its own,
        // one it leaves alone otherwise.
        SpawnOptions options;
        options.inherited_fd = fds[1];
        options.child_fd = 100;
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        std::vector<std::string> command = launcher;
        for (const std::string& word : {std::string("Xvfb"), std::string("-displayfd"), std::to_string(options.child_fd),
                                        std::string("-nolisten"), std::string("tcp"), std::string("-noreset"),
                                        std::string("-screen"), std::string("0"), screen}) {
            command.push_back(word);
        }
        command.insert(command.end(), arguments.begin(), arguments.end());
        server_.emplace(command, std::vector<std::string>{}, options);
        close(fds[1]);
        // Until the newline, or the end of the pipe if the server dies first.
        std::string number;
        const auto deadline = std::chrono::steady_clock::now() + process_patience;
        char c = 0;
        pollfd readable{fds[0], POLLIN, 0};
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                   std::chrono::steady_clock::now());
            if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) != 1) break;
            if (read(fds[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        close(fds[0]);
        if (c != '\n' || number.empty()) {
            server_->kill_now();
            throw std::runtime_error("Xvfb did not start: " + server_->standard_error());
        }
        name_ = ":" + number;
        setenv("DISPLAY", name_.c_str(), 1);
    }
    ~XServer() { server_->stop(); }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // ":n"
    const std::string& name() const { return name_; }
    // "DISPLAY=:n", for a child's environment.
    std::string display_variable() const { return "DISPLAY=" + name_; }
    // Ends the server at once, as a crash would.
    void kill_now() { server_->kill_now(); }
    // Stops the server and lets it go on, as a system that keeps it from
    // running for a while would.
    void pause() { ::kill(server_->pid(), SIGSTOP); }
    void resume() { ::kill(server_->pid(), SIGCONT); }

private:
    std::optional<ChildProcess> server_;
    std::string name_;
};

class Observer {
public:
    // A client of the server DISPLAY names.
    Observer() : Observer(std::string{}) {}
    // A client of `server`.
    explicit Observer(const XServer& server) : Observer(server.name()) {}
    ~Observer() { xcb_disconnect(c_); }
    Observer(const Observer&) = delete;
    Observer& operator=(const Observer&) = delete;

    xcb_connection_t* connection() { return c_; }
    xcb_window_t root() const { return screen_->root; }
    // "DISPLAY=:n" of the server observed, for a child's environment.
    std::string display_variable() const { return "DISPLAY=" + display_; }

    // The window's pixels, 0x00RRGGBB, row by row; empty when the server
    // does not answer. A 24-bit TrueColor screen keeps each pixel in 32
    // bits, in the client's byte order.
    std::vector<uint32_t> pixels(xcb_window_t window, uint32_t width, uint32_t height) {
        std::vector<uint32_t> result;
        result.reserve(size_t{width} * height);
        // Bands, so no reply grows past what one request may ask for.
        for (uint32_t y = 0; y < height; y += 256) {
            const uint32_t rows = std::min(256u, height - y);
            xcb_get_image_reply_t* reply = xcb_get_image_reply(
                c_, xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, static_cast<int16_t>(y),
                                  static_cast<uint16_t>(width), static_cast<uint16_t>(rows), 0xFFFFFFFF),
                nullptr);
            if (!reply) return {};
            const size_t count = size_t{width} * rows;
            if (static_cast<size_t>(xcb_get_image_data_length(reply)) < count * 4) {
                free(reply);
                return {};
            }
            const auto* data = reinterpret_cast<const uint32_t*>(xcb_get_image_data(reply));
            for (size_t i = 0; i < count; ++i) result.push_back(data[i] & 0xFFFFFF);
            free(reply);
        }
        return result;
    }
    // The whole window's pixels.
    std::vector<uint32_t> pixels(xcb_window_t window) {
        const auto [width, height] = size(window);
        if (width <= 0 || height <= 0) return {};
        return pixels(window, static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    }

    // The client area's top-left corner on the screen, and its size; all 0
    // when the server does not answer.
    struct Geometry {
        int32_t x = 0, y = 0;
        uint32_t width = 0, height = 0;
    };
    Geometry geometry(xcb_window_t window) {
        const auto [x, y] = position(window);
        const auto [width, height] = size(window);
        if (x == -9999 || width == 0) return {};
        return {x, y, static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
    }

    // The top-level window whose caption satisfies `matches`.
    std::optional<xcb_window_t> find_window(const std::function<bool(const std::string&)>& matches) {
        std::optional<xcb_window_t> found;
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, root()), nullptr);
        if (!tree) return found;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
            if (matches(caption(children[i]))) found = children[i];
        }
        free(tree);
        return found;
    }

    // The client area's top-left corner on the screen.
    std::pair<int, int> position(xcb_window_t window) {
        xcb_translate_coordinates_reply_t* reply =
            xcb_translate_coordinates_reply(c_, xcb_translate_coordinates(c_, window, root(), 0, 0), nullptr);
        if (!reply) return {-9999, -9999};
        std::pair<int, int> p{reply->dst_x, reply->dst_y};
        free(reply);
        return p;
    }

    std::pair<int, int> size(xcb_window_t window) {
        xcb_get_geometry_reply_t* reply = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, window), nullptr);
        if (!reply) return {0, 0};
        std::pair<int, int> s{reply->width, reply->height};
        free(reply);
        return s;
    }

    bool mapped(xcb_window_t window) {
        xcb_get_window_attributes_reply_t* reply =
            xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, window), nullptr);
        const bool viewable = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
        free(reply);
        return viewable;
    }

    // WM_NAME, when it is stored as an 8-bit STRING.
    std::string name(xcb_window_t window) { return property(window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING); }
    // WM_NAME as stored, whatever its type.
    std::string caption(xcb_window_t window) {
        return property(window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY);
    }
    // A text property of a window as stored, whatever its type.
    std::string text_property(xcb_window_t window, const char* name) {
        return property(window, atom(name), XCB_GET_PROPERTY_TYPE_ANY);
    }

    // Whether the cursor the server shows now has any pixel that is not
    // fully transparent.
    bool cursor_shows() {
        std::free(xcb_xfixes_query_version_reply(c_, xcb_xfixes_query_version(c_, 4, 0), nullptr));
        xcb_xfixes_get_cursor_image_reply_t* reply =
            xcb_xfixes_get_cursor_image_reply(c_, xcb_xfixes_get_cursor_image(c_), nullptr);
        if (!reply) return true;
        const uint32_t* argb = xcb_xfixes_get_cursor_image_cursor_image(reply);
        bool shows = false;
        for (int i = 0; i < xcb_xfixes_get_cursor_image_cursor_image_length(reply); ++i) shows |= (argb[i] >> 24) != 0;
        free(reply);
        return shows;
    }

    std::pair<int, int> pointer() {
        xcb_query_pointer_reply_t* reply = xcb_query_pointer_reply(c_, xcb_query_pointer(c_, root()), nullptr);
        if (!reply) return {-9999, -9999};
        std::pair<int, int> p{reply->root_x, reply->root_y};
        free(reply);
        return p;
    }

    xcb_atom_t atom(const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            c_, xcb_intern_atom(c_, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : 0;
        free(reply);
        return a;
    }

    // What a window manager sends when the user closes a window.
    void request_close(xcb_window_t window) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = atom("WM_PROTOCOLS");
        message.data.data32[0] = atom("WM_DELETE_WINDOW");
        xcb_send_event(c_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
        xcb_flush(c_);
    }

    // Destroys the window, as any other client may.
    void destroy_window(xcb_window_t window) {
        xcb_destroy_window(c_, window);
        xcb_flush(c_);
    }

    // A key press as another client would send it to the window.
    void send_key_press(xcb_window_t window, xcb_keycode_t keycode) {
        xcb_key_press_event_t key{};
        key.response_type = XCB_KEY_PRESS;
        key.detail = keycode;
        key.root = root();
        key.event = window;
        key.same_screen = 1;
        xcb_send_event(c_, 0, window, XCB_EVENT_MASK_KEY_PRESS, reinterpret_cast<const char*>(&key));
        xcb_flush(c_);
    }

    // A pointer motion to (x, y) of the window, as another client would send it.
    void send_motion(xcb_window_t window, int16_t x, int16_t y) {
        xcb_motion_notify_event_t motion{};
        motion.response_type = XCB_MOTION_NOTIFY;
        motion.root = root();
        motion.event = window;
        motion.event_x = x;
        motion.event_y = y;
        motion.same_screen = 1;
        xcb_send_event(c_, 0, window, XCB_EVENT_MASK_POINTER_MOTION, reinterpret_cast<const char*>(&motion));
        xcb_flush(c_);
    }

    // While grabbed, the server serves this connection alone.
    void grab_server() {
        xcb_grab_server(c_);
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    }
    void ungrab_server() {
        xcb_ungrab_server(c_);
        xcb_flush(c_);
    }

    // The key code that carries a key symbol, 0 when none does.
    xcb_keycode_t keycode(uint32_t keysym) {
        const xcb_setup_t* setup = xcb_get_setup(c_);
        const uint8_t count = static_cast<uint8_t>(setup->max_keycode - setup->min_keycode + 1);
        xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(
            c_, xcb_get_keyboard_mapping(c_, setup->min_keycode, count), nullptr);
        if (!reply) return 0;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
        xcb_keycode_t found = 0;
        for (int k = 0; k < count && !found; ++k)
            for (int s = 0; s < reply->keysyms_per_keycode; ++s)
                if (syms[k * reply->keysyms_per_keycode + s] == keysym) {
                    found = static_cast<xcb_keycode_t>(setup->min_keycode + k);
                }
        free(reply);
        return found;
    }

private:
    explicit Observer(const std::string& display) {
        c_ = xcb_connect(display.empty() ? nullptr : display.c_str(), nullptr);
        if (xcb_connection_has_error(c_)) {
            xcb_disconnect(c_);
            throw std::runtime_error("observer cannot connect");
        }
        screen_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        const char* named = std::getenv("DISPLAY");
        display_ = !display.empty() ? display : named ? named : "";
    }

    // A property's bytes; "<none>" when the server does not answer (the
    // window is gone), empty when it is not set or of another type.
    std::string property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
        xcb_get_property_reply_t* reply =
            xcb_get_property_reply(c_, xcb_get_property(c_, 0, window, property, type, 0, 4096), nullptr);
        if (!reply) return "<none>";
        std::string text(static_cast<const char*>(xcb_get_property_value(reply)),
                         static_cast<size_t>(xcb_get_property_value_length(reply)));
        free(reply);
        return text;
    }

    std::string display_;
    xcb_connection_t* c_ = nullptr;
    xcb_screen_t* screen_ = nullptr;
};

}  // namespace tavik_test
