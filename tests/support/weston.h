// A Wayland compositor of a test's own: weston, started on a socket of its
// own in a runtime folder the test makes, and the tools that look at it.
//
// The headless kind draws into memory (pixman) and has no seat; the nested
// kind runs weston's X11 backend as a window of an Xvfb, so xdotool on that
// X server plays the user. Both start with the debug protocols on, which
// weston-screenshooter needs, and point WAYLAND_DISPLAY and XDG_RUNTIME_DIR
// of this process at the compositor.
#pragma once

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <wayland-client.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/x_server.h"

namespace tavik_test {

// What weston-screenshooter took: the output's pixels, 0x00RRGGBB, row by row.
struct Screenshot {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> pixels;

    uint32_t at(uint32_t x, uint32_t y) const { return pixels[size_t{y} * width + x]; }
    // The top-left corner where `image` (width x height pixels) appears
    // whole; false when it appears nowhere.
    bool find(const std::vector<uint32_t>& image, uint32_t image_width, uint32_t image_height, uint32_t& left,
              uint32_t& top) const {
        if (image_width > width || image_height > height) return false;
        for (uint32_t y = 0; y + image_height <= height; ++y)
            for (uint32_t x = 0; x + image_width <= width; ++x) {
                if (at(x, y) != image[0]) continue;
                bool same = true;
                for (uint32_t row = 0; row < image_height && same; ++row)
                    for (uint32_t column = 0; column < image_width && same; ++column)
                        same = at(x + column, y + row) == image[size_t{row} * image_width + column];
                if (same) {
                    left = x;
                    top = y;
                    return true;
                }
            }
        return false;
    }
};

class Weston {
public:
    struct Options {
        bool nested = false;  // X11 backend inside an Xvfb of its own
        int32_t scale = 1;
        uint32_t width = 640;
        uint32_t height = 480;
    };

    Weston() : Weston(Options{}) {}
    explicit Weston(const Options& options) {
        char folder[] = "/tmp/tavik-weston-XXXXXX";
        if (!mkdtemp(folder)) throw std::runtime_error("mkdtemp");
        runtime_ = folder;
        chmod(folder, 0700);
        static std::atomic<int> counter{0};
        socket_ = "tavik-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
        setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");

        std::vector<std::string> arguments = {"weston",
                                              "--no-config",
                                              "--use-pixman",
                                              "--debug",
                                              "--idle-time=0",
                                              "--socket=" + socket_,
                                              "--width=" + std::to_string(options.width),
                                              "--height=" + std::to_string(options.height),
                                              "--scale=" + std::to_string(options.scale),
                                              "--log=" + runtime_ + "/weston.log"};
        if (options.nested) {
            x_server_ = std::make_unique<XServer>(options.width * static_cast<uint32_t>(options.scale) + 64,
                                                  options.height * static_cast<uint32_t>(options.scale) + 64);
            arguments.push_back("--backend=x11-backend.so");
        } else {
            arguments.push_back("--backend=headless-backend.so");
        }
        weston_.emplace(arguments);
        if (!weston_->started()) throw std::runtime_error("cannot start weston");
        // Ready once a client's round trip is answered.
        const bool ready = eventually(
            [&] {
                if (!weston_->running()) return true;
                wl_display* d = wl_display_connect(socket_.c_str());
                if (!d) return false;
                const bool answered = wl_display_roundtrip(d) >= 0;
                wl_display_disconnect(d);
                return answered;
            },
            std::chrono::seconds(30));
        if (!ready || !weston_->running()) {
            stop();
            throw std::runtime_error("weston did not start; its log: " + log());
        }
        setenv("WAYLAND_DISPLAY", socket_.c_str(), 1);
        // The nested weston follows the X pointer from the moment it enters
        // its window, and draws its cursor where it last saw it: the pointer
        // passes the bottom-left corner, clear of where windows appear, and
        // waits outside, in the margin around weston's window.
        if (x_server_) {
            const uint32_t width = options.width * static_cast<uint32_t>(options.scale);
            const uint32_t height = options.height * static_cast<uint32_t>(options.scale);
            run({"xdotool", "mousemove", std::to_string(width + 32), std::to_string(height + 32)});
            run({"xdotool", "mousemove", "2", std::to_string(height - 2)});
            run({"xdotool", "mousemove", std::to_string(width + 32), std::to_string(height + 32)});
        }
    }

    // weston gets a bounded while to end on SIGTERM, then is killed.
    ~Weston() {
        stop();
        unsetenv("WAYLAND_DISPLAY");
        std::error_code ignored;
        std::filesystem::remove_all(runtime_, ignored);
    }
    Weston(const Weston&) = delete;
    Weston& operator=(const Weston&) = delete;

    const std::string& socket() const { return socket_; }
    // Where the output's top-left corner is on the X screen of a nested
    // weston: its window's origin, found by its name.
    std::pair<int32_t, int32_t> output_origin() const {
        const std::string id = output_of({"xdotool", "search", "--name", "Weston Compositor"});
        if (id.empty()) return {0, 0};
        const std::string geometry = output_of({"xdotool", "getwindowgeometry", "--shell", id.substr(0, id.find('\n'))});
        int32_t x = 0, y = 0;
        std::sscanf(geometry.c_str(), "WINDOW=%*d X=%d Y=%d", &x, &y);
        return {x, y};
    }
    void kill_now() { weston_->kill_now(); }
    // Asks weston to end, as a session's end does, and waits until it has.
    void terminate() { stop(); }
    // Stops weston (SIGSTOP) and lets it go on (SIGCONT): its socket still
    // accepts connections meanwhile, and nothing answers them.
    void pause() { kill(weston_->pid(), SIGSTOP); }
    void resume() { kill(weston_->pid(), SIGCONT); }
    std::string log() const { return output_of({"cat", runtime_ + "/weston.log"}); }

    // The whole output, as the compositor shows it.
    Screenshot screenshot() {
        const std::string folder = runtime_ + "/shot";
        std::filesystem::create_directories(folder);
        Screenshot shot;
        SpawnOptions in_folder;
        in_folder.folder = folder;
        ChildProcess shooter({"weston-screenshooter"}, {}, in_folder);
        if (!shooter.wait_for_exit()) return shot;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string path = entry.path();
            const std::string size = output_of({"/usr/bin/identify", "-format", "%w %h", path});
            const std::string rgb = output_of({"/usr/bin/convert", path, "-depth", "8", "rgb:-"});
            std::filesystem::remove(entry.path());
            if (std::sscanf(size.c_str(), "%u %u", &shot.width, &shot.height) != 2 ||
                rgb.size() != size_t{shot.width} * shot.height * 3) {
                return Screenshot{};
            }
            for (size_t i = 0; i < rgb.size(); i += 3) {
                shot.pixels.push_back(uint32_t{static_cast<unsigned char>(rgb[i])} << 16 |
                                      uint32_t{static_cast<unsigned char>(rgb[i + 1])} << 8 |
                                      static_cast<unsigned char>(rgb[i + 2]));
            }
            return shot;
        }
        return shot;
    }

private:
    void stop() {
        if (!weston_) return;
        if (weston_->running()) resume();  // a stopped weston would not see its SIGTERM
        weston_->stop();
    }

    std::string runtime_;
    std::string socket_;
    std::unique_ptr<XServer> x_server_;  // before weston_, so that it outlives weston
    std::optional<ChildProcess> weston_;
};

// A socket that accepts connections and never answers, as a wedged
// compositor's does: listening, never reading. Its absolute path goes into
// WAYLAND_DISPLAY while it lives.
class SilentSocket {
public:
    SilentSocket() {
        char folder[] = "/tmp/tavik-silent-XXXXXX";
        if (!mkdtemp(folder)) throw std::runtime_error("mkdtemp");
        folder_ = folder;
        path_ = folder_ + "/wayland-silent";
        fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path_.c_str());
        if (fd_ < 0 || bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            listen(fd_, 16) != 0) {
            throw std::runtime_error("cannot listen on " + path_);
        }
        setenv("WAYLAND_DISPLAY", path_.c_str(), 1);
    }
    ~SilentSocket() {
        unsetenv("WAYLAND_DISPLAY");
        close(fd_);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    SilentSocket(const SilentSocket&) = delete;
    SilentSocket& operator=(const SilentSocket&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string folder_, path_;
    int fd_ = -1;
};

}  // namespace tavik_test
