// The real program on a Wayland compositor: weston nested in an Xvfb, the
// program started with both WAYLAND_DISPLAY and DISPLAY set, so it opens on
// Wayland by itself; seen through weston's screenshots and the requests the
// program sends, and played with xdotool on the X server weston runs in.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

#include "game/game_state.h"
#include "shown_frames.h"
#include "support/weston.h"

using namespace tavik_test;
using namespace std::chrono_literals;

namespace {

const std::string program = TAVIK_KOLVEX_PROGRAM;

// The program, its protocol traffic (WAYLAND_DEBUG) written to a file.
class WaylandGame {
public:
    explicit WaylandGame(const std::string& log) : log_(log) {
        std::vector<std::string> environment;
        for (char** e = environ; *e; ++e) environment.emplace_back(*e);
        environment.emplace_back("WAYLAND_DEBUG=1");
        std::vector<char*> envp;
        for (std::string& e : environment) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string name = program;
        char* argv[] = {name.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~WaylandGame() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool sent(const std::string& request) const {
        std::ifstream in(log_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str().find(request) != std::string::npos;
    }
    // The exit status, or -1 when it has not ended within the bound.
    int wait_for_exit() {
        int status = 0;
        const bool ended = eventually([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, 10s);
        if (!ended) return -1;
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    std::string log_;
    pid_t pid_ = -1;
};

// The background comes from a generator seeded with the time in seconds, so
// the test can draw the same pictures only within the second the program
// draws its own: starts just after a second begins.
void wait_for_a_new_second() {
    const std::time_t now = std::time(nullptr);
    eventually([&] { return std::time(nullptr) != now; }, 2s);
}

}  // namespace

TEST(WaylandGameProgram, ShowsThePauseScreenStartsOnAClickAndEndsOnEscape) {
    Weston weston({.nested = true});
    const std::string log = "/tmp/tavik-wayland-game-" + std::to_string(getpid()) + ".log";
    for (int attempt = 0; attempt < 4; ++attempt) {
        wait_for_a_new_second();
        const std::time_t start = std::time(nullptr);
        WaylandGame game(log);
        GameState state = GameState::generate();
        if (std::time(nullptr) != start) continue;  // the pictures may come from another seed

        // The output shows, one pixel per pixel, the pause frame the library
        // draws for these pictures.
        const std::vector<uint32_t> expected = shown(pause_frame(state));
        uint32_t left = 0, top = 0;
        if (!eventually([&] { return weston.screenshot().find(expected, 256, 360, left, top); }, 10s)) continue;
        const auto [x, y] = weston.output_origin();

        // A real click starts the game the generator lays next.
        state.new_game();
        const std::string score = "set_title(\"Score : 0/" + std::to_string(state.brick_count) + "\")";
        ASSERT_EQ(run({"xdotool", "mousemove", std::to_string(x + static_cast<int32_t>(left) + 100),
                       std::to_string(y + static_cast<int32_t>(top) + 200), "click", "1"}),
                  0);
        EXPECT_TRUE(eventually([&] { return game.sent(score); })) << score;

        // A real Escape, held, ends the program with status 0.
        ASSERT_EQ(run({"xdotool", "keydown", "Escape"}), 0);
        const int status = game.wait_for_exit();
        run({"xdotool", "keyup", "Escape"});
        EXPECT_EQ(status, 0);
        std::remove(log.c_str());
        return;
    }
    std::remove(log.c_str());
    FAIL() << "the output never showed the expected pause screen";
}
