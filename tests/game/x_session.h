// A virtual X server for tests of the real program, and what a test needs
// to look at and act on its windows: find a window by its caption, read its
// position and pixels, ask it to close; and child processes with their exit
// status and standard error.
#pragma once

#include <sys/types.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tavik_test {

// Waits for a condition another process brings about, up to `patience`.
bool eventually(const std::function<bool()>& condition,
                std::chrono::milliseconds patience = std::chrono::seconds(30));

// A process started with a given environment; killed if still running when
// destroyed.
class ChildProcess {
public:
    // `environment` entries "NAME=value" are added to (or replace those of)
    // this process's environment. Standard error goes to a file kept for
    // standard_error(). When `inherited_fd` is given, the child gets it as
    // descriptor `child_fd`.
    ChildProcess(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                 int inherited_fd = -1, int child_fd = -1);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    // The wait status once the process has ended within the patience, else
    // nothing.
    std::optional<int> wait_for_exit(std::chrono::milliseconds patience = std::chrono::seconds(30));
    bool running();
    std::string standard_error() const;

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
    std::string error_path_;
};

// Runs a command to its end; true when it exits with status 0.
bool run_command(const std::vector<std::string>& arguments, const std::vector<std::string>& environment);

// Xvfb on a free display number, reached only through its local socket.
class XServer {
public:
    XServer(uint32_t screen_width, uint32_t screen_height);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool ready() const { return connection_ != nullptr; }
    // "DISPLAY=:n", for a child's environment.
    std::string display_variable() const { return "DISPLAY=" + name_; }

    // The top-level window whose caption (WM_NAME) satisfies `matches`.
    std::optional<xcb_window_t> find_window(const std::function<bool(const std::string&)>& matches);
    std::string caption(xcb_window_t window);
    bool viewable(xcb_window_t window);
    // Client area's top-left corner on the screen, and its size.
    struct Geometry {
        int32_t x = 0, y = 0;
        uint32_t width = 0, height = 0;
    };
    Geometry geometry(xcb_window_t window);
    // The window's pixels as 0x00RRGGBB, rows top down; empty on failure.
    std::vector<uint32_t> pixels(xcb_window_t window);
    // What a window manager sends when the user closes the window.
    void request_close(xcb_window_t window);
    // Destroys the window from this connection, as any other client may.
    void destroy_window(xcb_window_t window);
    // Ends the server at once, as a crash would.
    void kill_server();

private:
    xcb_atom_t atom(const char* name);

    std::optional<ChildProcess> server_;
    std::string name_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
};

}  // namespace tavik_test
