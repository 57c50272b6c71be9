#include "tavik/display/platform/x11/x11_connection_p.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace tavik_library::platform::x11 {

namespace {

// xcb_connect reads the authority file through libXau, which keeps its file
// name in a static buffer: two threads connecting at once race on it.
std::mutex& connect_mutex() {
    static std::mutex mutex;
    return mutex;
}

struct SharedConnection {
    std::mutex mutex;  // guards what follows and serialises the queries
    xcb_connection_t* connection = nullptr;
    xcb_screen_t* screen = nullptr;
    std::string display;  // DISPLAY when it was opened

    void close() {
        if (connection) xcb_disconnect(connection);
        connection = nullptr;
        screen = nullptr;
    }
    ~SharedConnection() { close(); }
};

SharedConnection& shared_connection() {
    static SharedConnection shared;
    return shared;
}

}  // namespace

// A busy server whose queue of clients waiting to be accepted is full makes
// the socket's connect fail with EAGAIN; that is a transient refusal, so the
// connection is tried again for up to about a second before giving up.
xcb_connection_t* connect(xcb_screen_t** screen) {
    int screen_number = 0;
    xcb_connection_t* c = nullptr;
    for (int attempt = 0;; ++attempt) {
        {
            std::lock_guard<std::mutex> lock(connect_mutex());
            errno = 0;
            c = xcb_connect(nullptr, &screen_number);
        }
        if (!xcb_connection_has_error(c)) break;
        const bool server_busy = xcb_connection_has_error(c) == XCB_CONN_ERROR && errno == EAGAIN;
        xcb_disconnect(c);
        if (!server_busy || attempt == 100) return nullptr;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screen_number && it.rem; ++i) xcb_screen_next(&it);
    if (!it.rem) {
        xcb_disconnect(c);
        return nullptr;
    }
    *screen = it.data;
    return c;
}

bool query_screen(const std::function<void(xcb_connection_t*, xcb_screen_t*, uint32_t, uint32_t)>& query) {
    SharedConnection& shared = shared_connection();
    std::lock_guard<std::mutex> lock(shared.mutex);
    const char* variable = std::getenv("DISPLAY");
    const std::string display = variable ? variable : "";
    // A connection kept from before may lead to a server that has gone
    // since: the round trip finds out, and the query is tried once anew.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (shared.connection && (display != shared.display || xcb_connection_has_error(shared.connection))) {
            shared.close();
        }
        if (!shared.connection) {
            shared.connection = connect(&shared.screen);
            if (!shared.connection) return false;
            shared.display = display;
        }
        xcb_get_geometry_reply_t* root = xcb_get_geometry_reply(
            shared.connection, xcb_get_geometry(shared.connection, shared.screen->root), nullptr);
        if (root) {
            const uint32_t width = root->width, height = root->height;
            std::free(root);
            query(shared.connection, shared.screen, width, height);
            return true;
        }
        shared.close();
    }
    return false;
}

}  // namespace tavik_library::platform::x11
