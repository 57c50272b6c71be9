// One connection to a Wayland compositor and the globals it offers.
#pragma once

#include <wayland-client.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace tavik_library::platform::wayland {

struct Output {
    wl_output* output = nullptr;
    uint32_t name = 0;
    int32_t scale = 1;  // 1 from an output older than version 2
    int32_t mode_width = 0;
    int32_t mode_height = 0;
};

// How long the connection to the compositor and its first round trips may
// take before the compositor counts as unreachable: a socket that accepts and
// never answers (a stopped or wedged compositor) is refused after this.
inline constexpr std::chrono::seconds answer_timeout{5};

// Owns the display connection and every global bound from its registry.
// Globals the compositor lacks stay null; a version lower than wanted is
// bound as offered, and the code that uses it checks the version.
class Connection {
public:
    Connection() = default;
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Connects to the compositor named by WAYLAND_DISPLAY and learns its
    // globals and outputs (two round trips), all within answer_timeout;
    // false, with `error` set, when there is no compositor, it does not
    // answer in time or it cannot hold a window; std::bad_alloc when an
    // output could not be kept.
    bool open(std::string& error);

    // A round trip that gives up at `deadline`: 1 when the compositor
    // answered, 0 when it stayed silent, -1 when the connection failed.
    int roundtrip_until(std::chrono::steady_clock::time_point deadline);

    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    wl_seat* seat = nullptr;   // once bound by bind_seat()
    uint32_t seat_global = 0;  // the registry's name of the first seat, 0 for none
    uint32_t seat_version = 0;
    bool has_shell = false;  // xdg_wm_base, which libdecor binds itself
    bool out_of_memory = false;  // an output found no room while the globals came
    std::vector<Output> outputs;

    // Binds the first seat the compositor offers; null when it offers none.
    // The caller adds its listener before the next dispatch.
    wl_seat* bind_seat();

    // The largest scale among the outputs, 1 with none.
    int32_t largest_scale() const;
    Output* find_output(wl_output* output);
};

// What WAYLAND_DISPLAY names, for messages.
std::string display_description();

// A connection to the compositor libwayland would connect to, made within
// `deadline`; null when there is none or it accepts nothing in time.
wl_display* connect_until(std::chrono::steady_clock::time_point deadline);

}  // namespace tavik_library::platform::wayland
