/*
 * Runs real programs as child processes and looks at their windows through a virtual X server.
 * Children start with their input and output on /dev/null and their errors in a temporary file,
 * and their end is noticed by polling, which also collects the wait status once and keeps it. The
 * X server is such a child: it reports its display number through an inherited file, and only then
 * is the connection made that the window calls share. Those calls do not check the connection, so
 * ready() must be true before they are used.
 */
#include "x_session.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

extern char** environ;

namespace tavik_test {

using namespace std::chrono;

// The condition is tested before the clock, so it runs at least once even with no patience, which
// running() depends on. The limit is only looked at between calls: a condition that blocks is not
// cut short.
bool eventually(const std::function<bool()>& condition, milliseconds patience) {
    const auto deadline = steady_clock::now() + patience;
    while (!condition()) {
        if (steady_clock::now() > deadline) {
            return false;
        }
        // Another process must act: give it the processor.
        std::this_thread::sleep_for(milliseconds(2));
    }
    return true;
}

namespace {

// Inherited entries whose name appears in `extra` are dropped and all of `extra` is appended, so a
// child sees the test's DISPLAY and not the user's.
std::vector<std::string> merged_environment(const std::vector<std::string>& extra) {
    std::vector<std::string> result;
    auto overridden = [&](const char* entry) {
        for (const std::string& added : extra) {
            // The length includes the '=', so "DISPLAY=:5" replaces "DISPLAY=:0" but not
            // "DISPLAYS=x". Each added entry must contain a '=': without one, npos + 1 is 0, a
            // comparison of no characters matches everything, and the whole inherited environment
            // is dropped.
            const size_t name_length = added.find('=') + 1;
            if (std::strncmp(entry, added.c_str(), name_length) == 0) {
                return true;
            }
        }
        return false;
    };
    for (char** entry = environ; *entry; ++entry) {
        if (!overridden(*entry)) {
            result.emplace_back(*entry);
        }
    }
    result.insert(result.end(), extra.begin(), extra.end());
    return result;
}

// Builds the null-terminated array that argv and envp need. The pointers lead into `strings`,
// which must stay alive and unchanged while the array is in use.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (std::string& text : strings) {
        result.push_back(text.data());
    }
    result.push_back(nullptr);
    return result;
}

// Returns the child's pid, or -1 when it could not be started. The arguments are taken by value
// because argv wants writable characters.
pid_t spawn(std::vector<std::string> arguments, const std::vector<std::string>& environment,
            const std::string& error_path, int inherited_fd, int child_fd) {
    std::vector<std::string> variables = merged_environment(environment);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, error_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (inherited_fd >= 0) {
        // The copy made by dup2 stays open across exec even when `inherited_fd` itself is marked
        // close-on-exec, so the child is left with `child_fd` alone.
        posix_spawn_file_actions_adddup2(&actions, inherited_fd, child_fd);
    }
    pid_t pid = -1;
    std::vector<char*> argv = pointers(arguments);
    std::vector<char*> envp = pointers(variables);
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
        // The pid is unspecified after a failed start, so it is set back to -1, the value the
        // other methods test for.
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// mkstemp creates an empty file that keeps the random part of the name taken; the path returned is
// a second name built on it, such as /tmp/tavik_game_ab12cd_stderr.
std::string temporary_path(const char* stem) {
    char path[] = "/tmp/tavik_game_XXXXXX";
    const int fd = mkstemp(path);
    if (fd >= 0) {
        close(fd);
    }
    return std::string(path) + "_" + stem;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                           int inherited_fd, int child_fd)
    : error_path_(temporary_path("stderr")) {
    pid_ = spawn(arguments, environment, error_path_, inherited_fd, child_fd);
}

ChildProcess::~ChildProcess() {
    // Once the status has been collected, the system may give the pid to another process, so only
    // a child not yet waited for is killed. SIGKILL cannot be caught, so the wait that follows
    // needs no time limit.
    if (pid_ > 0 && !status_) {
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    std::remove(error_path_.c_str());
    // Cutting at the last '_' gives back the name mkstemp reserved: /tmp/tavik_game_ab12cd_stderr
    // becomes /tmp/tavik_game_ab12cd.
    std::remove(error_path_.substr(0, error_path_.rfind('_')).c_str());
}

std::optional<int> ChildProcess::wait_for_exit(milliseconds patience) {
    // A child can be waited for only once, so later calls answer from the stored status. One that
    // never started gives nothing at once, without using up the patience.
    if (status_ || pid_ <= 0) {
        return status_;
    }
    eventually(
        [&] {
            int status = 0;
            // With WNOHANG, waitpid returns 0 while the child still runs; only its own pid means
            // that `status` was filled in.
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                status_ = status;
            }
            return status_.has_value();
        },
        patience);
    return status_;
}

// One poll without waiting. The negation asks whether there is a status at all, not whether it is
// 0, and a child found ended here has its status stored for later calls.
bool ChildProcess::running() { return pid_ > 0 && !wait_for_exit(milliseconds(0)); }

// Reads the file afresh each time, so a child still running yields what it has written so far.
std::string ChildProcess::standard_error() const {
    std::ifstream file(error_path_);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// A command that fails to start, dies from a signal or outlasts the default patience counts as
// failed; in the last case the destructor of `command` kills it.
bool run_command(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
    ChildProcess command(arguments, environment);
    const std::optional<int> status = command.wait_for_exit();
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

// Each early return leaves connection_ null, which is how ready() reports the failure.
XServer::XServer(uint32_t screen_width, uint32_t screen_height) {
    // Xvfb picks a free display number and writes it to the descriptor we
    // give it; a file serves as that descriptor.
    const std::string number_path = temporary_path("display");
    const int number_fd = open(number_path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (number_fd < 0) {
        return;
    }
    // A descriptor number the server leaves alone otherwise.
    const int child_fd = 100;
    // The depth of 24 is what pixels() relies on. With -noreset the server keeps its state when
    // its last client leaves, so programs can come and go.
    server_.emplace(std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(child_fd), "-nolisten", "tcp",
                                             "-screen", "0",
                                             std::to_string(screen_width) + "x" + std::to_string(screen_height) +
                                                 "x24",
                                             "-noreset"},
                    std::vector<std::string>{}, number_fd, child_fd);
    std::string number;
    eventually([&] {
        char text[32] = {};
        // The server writes through a duplicate of this descriptor and shares its file offset.
        // pread from 0 leaves that offset alone, where a plain read would move it.
        const ssize_t length = pread(number_fd, text, sizeof text - 1, 0);
        // Only a closing newline proves the number complete: a "1" seen early could be the start
        // of "12".
        if (length > 0 && text[length - 1] == '\n') {
            number.assign(text, static_cast<size_t>(length - 1));
        }
        return !number.empty() || !server_->running();
    });
    close(number_fd);
    std::remove(number_path.c_str());
    if (number.empty()) {
        return;
    }
    name_ = ":" + number;
    xcb_connection_t* connection = xcb_connect(name_.c_str(), nullptr);
    // xcb_connect returns an object even when it fails, and that object must still be released
    // with xcb_disconnect.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return;
    }
    connection_ = connection;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
}

XServer::~XServer() {
    if (connection_) {
        xcb_disconnect(connection_);
    }
    if (server_ && server_->running()) {
        // SIGTERM lets the server remove its lock file and socket, which SIGKILL would leave
        // behind. If it outlasts the wait, the destructor of server_ kills it.
        kill(server_->pid(), SIGTERM);
        server_->wait_for_exit();
    }
}

xcb_atom_t XServer::atom(const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return result;
}

std::string XServer::caption(xcb_window_t window) {
    // The length is counted in 4-byte units, so at most 1024 bytes are read. The value has no
    // terminating null, hence the explicit length below; a window without a caption gives an empty
    // text.
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
        nullptr);
    std::string text;
    if (reply) {
        text.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                    static_cast<size_t>(xcb_get_property_value_length(reply)));
        std::free(reply);
    }
    return text;
}

// Looks only at direct children of the root and stops at the first match. `children` points into
// the reply, so the reply is freed after the loop.
std::optional<xcb_window_t> XServer::find_window(const std::function<bool(const std::string&)>& matches) {
    std::optional<xcb_window_t> found;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr);
    if (!tree) {
        return found;
    }
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
        if (matches(caption(children[i]))) {
            found = children[i];
        }
    }
    std::free(tree);
    return found;
}

bool XServer::viewable(xcb_window_t window) {
    xcb_get_window_attributes_reply_t* reply =
        xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr);
    const bool result = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(reply);
    return result;
}

XServer::Geometry XServer::geometry(xcb_window_t window) {
    Geometry result;
    xcb_get_geometry_reply_t* size = xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr);
    // The position in the geometry reply is relative to the parent window, so the window's own
    // origin is translated to root coordinates instead. If either reply is missing, the result
    // stays all zero, which pixels() takes as failure.
    xcb_translate_coordinates_reply_t* place = xcb_translate_coordinates_reply(
        connection_, xcb_translate_coordinates(connection_, window, root_, 0, 0), nullptr);
    if (size && place) {
        result = {place->dst_x, place->dst_y, size->width, size->height};
    }
    std::free(size);
    std::free(place);
    return result;
}

std::vector<uint32_t> XServer::pixels(xcb_window_t window) {
    const Geometry size = geometry(window);
    std::vector<uint32_t> result;
    if (size.width == 0 || size.height == 0) {
        return result;
    }
    xcb_get_image_reply_t* image = xcb_get_image_reply(
        connection_,
        xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, static_cast<uint16_t>(size.width),
                      static_cast<uint16_t>(size.height), ~0u),
        nullptr);
    if (!image) {
        return result;
    }
    // A 24-bit TrueColor screen stores each pixel in 32 bits, 0x00RRGGBB in
    // the client's byte order.
    const size_t count = size_t{size.width} * size.height;
    // The reply's length is checked before copying: a 256 x 360 window needs 368640 bytes.
    // Anything shorter gives an empty result.
    if (static_cast<size_t>(xcb_get_image_data_length(image)) >= count * 4) {
        result.resize(count);
        std::memcpy(result.data(), xcb_get_image_data(image), count * 4);
        for (uint32_t& pixel : result) {
            // The top byte carries no colour, so it is cleared to let pixels be compared as whole
            // numbers.
            pixel &= 0x00FFFFFFu;
        }
    }
    std::free(image);
    return result;
}

void XServer::request_close(xcb_window_t window) {
    xcb_client_message_event_t message = {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom("WM_PROTOCOLS");
    message.data.data32[0] = atom("WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask the server delivers the event to the client that created the
    // window. This only asks: the window stays until the program acts on it.
    xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    // xcb buffers its requests, and with no reply to wait for, nothing else here would send them
    // out.
    xcb_flush(connection_);
}

void XServer::destroy_window(xcb_window_t window) {
    xcb_destroy_window(connection_, window);
    xcb_flush(connection_);
}

// Waiting collects the status, so the destructor does not signal the server again. connection_
// stays set, so ready() still answers true afterwards.
void XServer::kill_server() {
    if (server_ && server_->running()) {
        kill(server_->pid(), SIGKILL);
        server_->wait_for_exit();
    }
}

}  // namespace tavik_test
