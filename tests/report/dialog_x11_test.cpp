// The error dialog of a real program on a real X server (Xvfb, started by
// the test), found, photographed and answered from outside the program as a
// user would; and the same program with no X server at all.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "dialog_harness.h"
#include "report/dialog.h"

extern char** environ;

using namespace dialog_test;

namespace {

const char* const raised_message = "TavikDisplay::resize() : Specified window size (0,10) is not valid.";

// A child process, its standard output and error kept in files.
class Process {
public:
    // `environment` empty: no variables at all.
    Process(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
            int keep_open_fd = -1) {
        static int serial = 0;
        const std::string base = testing::TempDir() + "tavik_dialog_" + std::to_string(getpid()) + "_" +
                                 std::to_string(serial++);
        out_path_ = base + ".out";
        err_path_ = base + ".err";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        (void)keep_open_fd;  // inherited: opened without close-on-exec
        std::vector<char*> argv, envp;
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Process() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status_, 0);
        }
        std::remove(out_path_.c_str());
        std::remove(err_path_.c_str());
    }
    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // Waits for the process to end; false when it is still running.
    bool wait_exit(std::chrono::steady_clock::duration limit = patience) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!exited_) {
            if (waitpid(pid_, &status_, WNOHANG) == pid_) {
                exited_ = true;
                break;
            }
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    bool exited() {
        if (!exited_ && waitpid(pid_, &status_, WNOHANG) == pid_) exited_ = true;
        return exited_;
    }
    int exit_code() const { return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }
    std::string out() const { return read(out_path_); }
    std::string err() const { return read(err_path_); }

private:
    static std::string read(const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }

    pid_t pid_ = -1;
    int status_ = 0;
    bool exited_ = false;
    std::string out_path_, err_path_;
};

// Runs a command to its end and returns its standard output.
std::string run(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                int* exit_code = nullptr) {
    Process process(arguments, environment);
    if (!process.started() || !process.wait_exit()) return "";
    if (exit_code) *exit_code = process.exit_code();
    return process.out();
}

// A virtual X server of its own, on the display number it picks itself.
class VirtualServer {
public:
    VirtualServer() {
        int fds[2];
        if (pipe(fds) != 0) return;
        server_ = std::make_unique<Process>(
            std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-nolisten", "tcp", "-screen", "0",
                                     "800x600x24"},
            std::vector<std::string>{"PATH=" + std::string(getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin")},
            fds[1]);
        close(fds[1]);
        std::string number;
        pollfd ready{fds[0], POLLIN, 0};
        char c = 0;
        while (poll(&ready, 1, 20000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (!number.empty()) name_ = ":" + number;
    }
    const std::string& name() const { return name_; }
    // The environment of a client of this server.
    std::vector<std::string> environment() const {
        return {"DISPLAY=" + name_, "PATH=" + std::string(getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin")};
    }
    void stop() { server_.reset(); }

private:
    std::unique_ptr<Process> server_;
    std::string name_;
};

// The first visible window named exactly `name`, or "" when none appears.
std::string find_window(const VirtualServer& server, const std::string& name) {
    std::string found;
    eventually([&] {
        std::istringstream ids(run({"xdotool", "search", "--onlyvisible", "--name", "^" + name + "$"},
                                   server.environment()));
        ids >> found;
        return !found.empty();
    });
    return found;
}

// A window's contents through xwd, decoded from its dump format (a big-endian
// header, the window name, a colour table, then the rows).
Picture screenshot(const VirtualServer& server, const std::string& window) {
    Picture picture;
    const std::string dump = run({"xwd", "-silent", "-id", window}, server.environment());
    auto field = [&](size_t index) -> uint32_t {
        const size_t at = index * 4;
        if (dump.size() < at + 4) return 0;
        const auto* p = reinterpret_cast<const unsigned char*>(dump.data() + at);
        return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
    };
    const uint32_t header_size = field(0), width = field(4), height = field(5), byte_order = field(7);
    const uint32_t bits_per_pixel = field(11), bytes_per_line = field(12), colours = field(19);
    const uint32_t red_mask = field(14), green_mask = field(15), blue_mask = field(16);
    const size_t start = header_size + size_t{colours} * 12;
    if (bits_per_pixel != 32 || dump.size() < start + size_t{bytes_per_line} * height || red_mask != 0xFF0000 ||
        green_mask != 0xFF00 || blue_mask != 0xFF) {
        return picture;
    }
    picture.width = width;
    picture.height = height;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const auto* p = reinterpret_cast<const unsigned char*>(dump.data() + start + y * bytes_per_line + x * 4);
            const uint32_t value = byte_order == 0 ? (uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) |
                                                         (uint32_t{p[1]} << 8) | p[0]
                                                   : (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) |
                                                         (uint32_t{p[2]} << 8) | p[3];
            picture.pixels.push_back(value & 0xFFFFFF);
        }
    }
    return picture;
}

// The picture the same dialog shows on the headless backend.
Picture expected_dialog() {
    platform::headless::select(1280, 1024);
    Picture picture;
    Session session([] { tavik::dialog("TavikArgumentException", raised_message, "Abort"); });
    if (!session.wait_open()) return picture;
    picture = picture_of(session.window());
    session.press_to_finish(27);
    platform::select_backend(platform::Backend::x11);
    return picture;
}

// Holds Enter down long enough for a polling dialog to see it, until the
// program has ended.
void press_enter_until_exit(const VirtualServer& server, const std::string& window, Process& program) {
    eventually([&] {
        run({"xdotool", "windowfocus", window, "keydown", "Return", "sleep", "0.1", "keyup", "Return"},
            server.environment());
        return program.exited();
    });
}

}  // namespace

TEST(DialogOnX, ShowsTheErrorAndLetsItPropagateAfterEnter) {
    const Picture expected = expected_dialog();
    ASSERT_GT(expected.width, 0u);

    VirtualServer server;
    ASSERT_FALSE(server.name().empty()) << "Xvfb did not start";
    Process program({TAVIK_RAISE_ARGUMENT_ERROR}, server.environment());
    ASSERT_TRUE(program.started());
    const std::string window = find_window(server, "TavikArgumentException");
    ASSERT_FALSE(window.empty()) << "no dialog window appeared; program said: " << program.err();

    // The window shows the message, the logo and "Abort" exactly as drawn.
    Picture shown;
    const bool same = eventually([&] {
        shown = screenshot(server, window);
        return shown.width == expected.width && shown.height == expected.height && shown.pixels == expected.pixels;
    });
    EXPECT_TRUE(same) << "screenshot " << shown.width << "x" << shown.height << ", expected " << expected.width << "x"
                      << expected.height;
    EXPECT_FALSE(program.exited()) << "the exception went on before the dialog was answered";

    press_enter_until_exit(server, window, program);
    ASSERT_TRUE(program.wait_exit());
    EXPECT_EQ(program.out(), "caught: " + std::string(raised_message) + "\n");
    EXPECT_EQ(program.err(), "");
    EXPECT_EQ(program.exit_code(), 0);
}

TEST(DialogOnX, AServerThatGoesAwayDoesNotHoldTheErrorBack) {
    VirtualServer server;
    ASSERT_FALSE(server.name().empty()) << "Xvfb did not start";
    Process program({TAVIK_RAISE_ARGUMENT_ERROR}, server.environment());
    ASSERT_TRUE(program.started());
    ASSERT_FALSE(find_window(server, "TavikArgumentException").empty());
    server.stop();
    ASSERT_TRUE(program.wait_exit()) << "the program hangs once its X server is gone";
    EXPECT_EQ(program.out(), "caught: " + std::string(raised_message) + "\n");
    EXPECT_EQ(program.exit_code(), 0);
}

TEST(DialogOnX, WithoutAnXServerTheErrorGoesToStandardError) {
    Process program({TAVIK_RAISE_ARGUMENT_ERROR}, {});
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.wait_exit());
    EXPECT_EQ(program.err(), "\n# TavikArgumentException :\n" + std::string(raised_message) + "\n\n");
    EXPECT_EQ(program.out(), "caught: " + std::string(raised_message) + "\n");
    EXPECT_EQ(program.exit_code(), 0);
}

// Keys tapped as xdotool sends them, press and release back to back, once
// and right as the dialog appears: the dialog ends on the first try.
TEST(DialogOnX, InstantTapsOnAFreshDialogAreSeen) {
    VirtualServer server;
    ASSERT_FALSE(server.name().empty()) << "Xvfb did not start";
    for (const std::vector<std::string>& keys :
         {std::vector<std::string>{"Return"}, {"Escape"}, {"Tab", "Return"}}) {
        SCOPED_TRACE(keys.front() + ", " + std::to_string(keys.size()) + " keys");
        Process program({TAVIK_RAISE_ARGUMENT_ERROR}, server.environment());
        ASSERT_TRUE(program.started());
        const std::string window = find_window(server, "TavikArgumentException");
        ASSERT_FALSE(window.empty()) << program.err();
        std::vector<std::string> command{"xdotool", "windowfocus", "--sync", window, "key", "--delay", "0"};
        command.insert(command.end(), keys.begin(), keys.end());
        run(command, server.environment());
        ASSERT_TRUE(program.wait_exit()) << "the dialog missed the taps";
        EXPECT_EQ(program.out(), "caught: " + std::string(raised_message) + "\n");
    }
}
