// Connecting to a compositor and binding its globals.
#include "tavik/display/platform/wayland/connection_p.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

namespace tavik_library::platform::wayland {

namespace {

void output_geometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*,
                     int32_t) {}

void output_mode(void* data, wl_output* output, uint32_t flags, int32_t width, int32_t height, int32_t) {
    if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
    if (Output* o = static_cast<Connection*>(data)->find_output(output)) {
        o->mode_width = width;
        o->mode_height = height;
    }
}

void output_done(void*, wl_output*) {}

void output_scale(void* data, wl_output* output, int32_t factor) {
    if (Output* o = static_cast<Connection*>(data)->find_output(output)) o->scale = std::max(1, factor);
}

// Name and description come from version 4, which is not bound.
void output_text(void*, wl_output*, const char*) {}

const wl_output_listener output_listener = {output_geometry, output_mode,  output_done,
                                            output_scale,    output_text, output_text};

void global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    auto* c = static_cast<Connection*>(data);
    const auto bind = [&](const wl_interface* type, uint32_t wanted) {
        return wl_registry_bind(registry, name, type, std::min(version, wanted));
    };
    if (std::strcmp(interface, wl_compositor_interface.name) == 0 && !c->compositor) {
        c->compositor = static_cast<wl_compositor*>(bind(&wl_compositor_interface, 4));
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0 && !c->shm) {
        c->shm = static_cast<wl_shm*>(bind(&wl_shm_interface, 1));
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && c->seat_global == 0) {
        // Bound by the window, which listens to it from the start: a seat
        // tells its devices once, right after the bind.
        c->seat_global = name;
        // Version 5 adds the pointer's frame event; older seats work too.
        c->seat_version = std::min(version, 5u);
    } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
        // Room first, then the bind, so that no output is bound and lost.
        // This runs inside libwayland's dispatch, which no exception may
        // cross: open() reports the failure once the dispatch is over.
        try {
            c->outputs.emplace_back();
        } catch (const std::bad_alloc&) {
            c->out_of_memory = true;
            return;
        }
        Output& o = c->outputs.back();
        o.name = name;
        o.output = static_cast<wl_output*>(bind(&wl_output_interface, 2));
        wl_output_add_listener(o.output, &output_listener, c);
    } else if (std::strcmp(interface, "xdg_wm_base") == 0) {
        c->has_shell = true;
    }
}

void global_remove(void* data, wl_registry*, uint32_t name) {
    auto* c = static_cast<Connection*>(data);
    for (auto o = c->outputs.begin(); o != c->outputs.end(); ++o) {
        if (o->name == name) {
            wl_output_destroy(o->output);
            c->outputs.erase(o);
            return;
        }
    }
}

const wl_registry_listener registry_listener = {global, global_remove};

void sync_done(void* data, wl_callback*, uint32_t) { *static_cast<bool*>(data) = true; }
const wl_callback_listener sync_listener = {sync_done};

int milliseconds_until(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, 60000));
}

// The socket libwayland would connect to: WAYLAND_DISPLAY (wayland-0 when
// unset), absolute or within XDG_RUNTIME_DIR. False when it has no such
// path, or one too long for a socket address.
bool socket_address(sockaddr_un& address) {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if (!name || !*name) name = "wayland-0";
    std::string path = name;
    if (name[0] != '/') {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (!runtime || !*runtime) return false;
        path = std::string(runtime) + "/" + name;
    }
    address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

}  // namespace

wl_display* connect_until(std::chrono::steady_clock::time_point deadline) {
    // A descriptor handed over by the parent is connected already.
    const char* handed_over = std::getenv("WAYLAND_SOCKET");
    if (handed_over && *handed_over) return wl_display_connect(nullptr);
    sockaddr_un address;
    if (!socket_address(address)) return nullptr;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return nullptr;
    // A listener whose queue is full refuses with EAGAIN until it accepts
    // again; that is retried, in short steps, until the deadline.
    int result;
    while ((result = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address)) != 0 &&
           (errno == EAGAIN || errno == EINTR) && milliseconds_until(deadline) > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (result != 0) {
        close(fd);
        return nullptr;
    }
    // Blocking again, as libwayland's own connection is.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    wl_display* display = wl_display_connect_to_fd(fd);  // owns fd, also when it fails
    return display;
}

int Connection::roundtrip_until(std::chrono::steady_clock::time_point deadline) {
    bool done = false;
    wl_callback* callback = wl_display_sync(display);
    if (!callback) return -1;
    wl_callback_add_listener(callback, &sync_listener, &done);
    int result = 1;
    while (!done) {
        if (wl_display_dispatch_pending(display) < 0) {
            result = -1;
            break;
        }
        if (done) break;
        if (wl_display_prepare_read(display) != 0) continue;
        // A full socket drains as the compositor reads; the poll watches for that.
        const bool unsent = wl_display_flush(display) < 0 && errno == EAGAIN;
        if (wl_display_get_error(display) != 0) {
            wl_display_cancel_read(display);
            result = -1;
            break;
        }
        pollfd fd = {wl_display_get_fd(display), static_cast<short>(POLLIN | (unsent ? POLLOUT : 0)), 0};
        const int ready = poll(&fd, 1, milliseconds_until(deadline));
        if (ready < 0 && errno == EINTR) {
            wl_display_cancel_read(display);
            continue;
        }
        if (ready <= 0) {
            wl_display_cancel_read(display);
            result = ready == 0 ? 0 : -1;
            break;
        }
        if (fd.revents & (POLLIN | POLLERR | POLLHUP)) {
            if (wl_display_read_events(display) < 0) {
                result = -1;
                break;
            }
        } else {
            wl_display_cancel_read(display);
        }
    }
    wl_callback_destroy(callback);
    return result;
}

std::string display_description() {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    return name && *name ? std::string("\"") + name + "\"" : std::string("not set");
}

Connection::~Connection() {
    if (!display) return;
    for (Output& o : outputs) wl_output_destroy(o.output);
    if (seat) wl_seat_destroy(seat);
    if (shm) wl_shm_destroy(shm);
    if (compositor) wl_compositor_destroy(compositor);
    if (registry) wl_registry_destroy(registry);
    wl_display_disconnect(display);
}

bool Connection::open(std::string& error) {
    const auto deadline = std::chrono::steady_clock::now() + answer_timeout;
    display = connect_until(deadline);
    if (!display) {
        error = "No Wayland compositor could be reached (WAYLAND_DISPLAY is " + display_description() + ").";
        return false;
    }
    registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, this);
    // The first round trip announces the globals, the second the outputs'
    // modes and scales.
    int answered = roundtrip_until(deadline);
    if (answered > 0) answered = roundtrip_until(deadline);
    if (answered == 0) {
        error = "The Wayland compositor (WAYLAND_DISPLAY is " + display_description() + ") did not answer within " +
                std::to_string(answer_timeout.count()) + " seconds.";
        return false;
    }
    if (answered < 0) {
        error = "The Wayland compositor (WAYLAND_DISPLAY is " + display_description() + ") closed the connection.";
        return false;
    }
    if (out_of_memory) throw std::bad_alloc();
    if (!compositor || !shm || !has_shell) {
        error = "The Wayland compositor (WAYLAND_DISPLAY is " + display_description() +
                ") offers no " + (!compositor ? "wl_compositor" : !shm ? "wl_shm" : "xdg_wm_base") +
                ", so it cannot show a window.";
        return false;
    }
    return true;
}

int32_t Connection::largest_scale() const {
    int32_t scale = 1;
    for (const Output& o : outputs) scale = std::max(scale, o.scale);
    return scale;
}

wl_seat* Connection::bind_seat() {
    if (!seat && seat_global != 0) {
        seat = static_cast<wl_seat*>(wl_registry_bind(registry, seat_global, &wl_seat_interface, seat_version));
    }
    return seat;
}

Output* Connection::find_output(wl_output* output) {
    for (Output& o : outputs) {
        if (o.output == output) return &o;
    }
    return nullptr;
}

}  // namespace tavik_library::platform::wayland
