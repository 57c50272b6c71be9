// A virtual X server of a test's own, and the tools that play the user on it.
//
// Each XServer starts Xvfb on a display it picks itself (-displayfd: the
// server writes its number once it accepts clients), without TCP, and points
// DISPLAY at it. Observer is a plain X connection that looks at windows the
// way any other client would.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/eventually.h"

extern char** environ;

namespace tavik_test {

// Runs a program to its end; its exit status, or -1.
inline int run(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs a program to its end and returns what it wrote to its output.
inline std::string output_of(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int fds[2];
    if (pipe(fds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    pid_t pid;
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string text;
    char chunk[256];
    for (ssize_t n; !failed && (n = read(fds[0], chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<size_t>(n));
    close(fds[0]);
    if (!failed) waitpid(pid, nullptr, 0);
    return text;
}

class XServer {
public:
    explicit XServer(uint32_t width = 1280, uint32_t height = 1024) {
        int fds[2];
        if (pipe(fds) != 0) throw std::runtime_error("pipe");
        const std::string fd = std::to_string(fds[1]);
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
                              screen.c_str(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int failed =
            posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char* const*>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (failed) {
            close(fds[0]);
            throw std::runtime_error("cannot start Xvfb");
        }
        std::string number;
        char c;
        pollfd p{fds[0], POLLIN, 0};
        while (poll(&p, 1, 30000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (number.empty()) throw std::runtime_error("Xvfb did not start");
        name_ = ":" + number;
        setenv("DISPLAY", name_.c_str(), 1);
    }
    // Xvfb now and then misses a SIGTERM that arrives while it is between
    // its checks, and then sleeps on for minutes: it gets a bounded while to
    // end cleanly, then is killed.
    ~XServer() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        const bool ended = eventually([this] { return waitpid(pid_, nullptr, WNOHANG) == pid_; });
        if (!ended) kill_now();
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    const std::string& name() const { return name_; }
    void kill_now() {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    std::string name_;
};

class Observer {
public:
    Observer() {
        c_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(c_)) throw std::runtime_error("observer cannot connect");
        screen_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    }
    ~Observer() { xcb_disconnect(c_); }
    Observer(const Observer&) = delete;
    Observer& operator=(const Observer&) = delete;

    xcb_connection_t* connection() { return c_; }
    xcb_window_t root() const { return screen_->root; }

    // The window's pixels, 0x00RRGGBB, row by row.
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
            const auto* data = reinterpret_cast<const uint32_t*>(xcb_get_image_data(reply));
            for (size_t i = 0; i < size_t{width} * rows; ++i) result.push_back(data[i] & 0xFFFFFF);
            free(reply);
        }
        return result;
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

    std::string name(xcb_window_t window) {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            c_, xcb_get_property(c_, 0, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 0, 4096), nullptr);
        if (!reply) return "<none>";
        std::string text(static_cast<const char*>(xcb_get_property_value(reply)),
                         static_cast<size_t>(xcb_get_property_value_length(reply)));
        free(reply);
        return text;
    }

    // A text property of a window as stored, whatever its type.
    std::string text_property(xcb_window_t window, const char* property) {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            c_, xcb_get_property(c_, 0, window, atom(property), XCB_GET_PROPERTY_TYPE_ANY, 0, 4096), nullptr);
        if (!reply) return "<none>";
        std::string text(static_cast<const char*>(xcb_get_property_value(reply)),
                         static_cast<size_t>(xcb_get_property_value_length(reply)));
        free(reply);
        return text;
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
                if (syms[k * reply->keysyms_per_keycode + s] == keysym) found = static_cast<xcb_keycode_t>(setup->min_keycode + k);
        free(reply);
        return found;
    }

private:
    xcb_connection_t* c_ = nullptr;
    xcb_screen_t* screen_ = nullptr;
};

}  // namespace tavik_test
