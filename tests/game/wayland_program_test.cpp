// The real program on a Wayland compositor: weston nested in an Xvfb, the
// program started with both WAYLAND_DISPLAY and DISPLAY set, so it opens on
// Wayland by itself; seen through weston's screenshots and the requests the
// program sends, and played with xdotool on the X server weston runs in.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <ctime>
#include <string>

#include "game/game_state.h"
#include "shown_frames.h"
#include "support/process.h"
#include "support/weston.h"

using namespace tavik_test;
using namespace std::chrono_literals;

namespace {

const std::string program = TAVIK_KOLVEX_PROGRAM;

// The program, its protocol traffic (WAYLAND_DEBUG) on its standard error.
class WaylandGame : public ChildProcess {
public:
    WaylandGame() : ChildProcess({program}, {"WAYLAND_DEBUG=1"}) {}
    bool sent(const std::string& request) const { return standard_error().find(request) != std::string::npos; }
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
    for (int attempt = 0; attempt < 4; ++attempt) {
        wait_for_a_new_second();
        const std::time_t start = std::time(nullptr);
        WaylandGame game;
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
        game.wait_for_exit(10s);
        run({"xdotool", "keyup", "Escape"});
        EXPECT_EQ(game.exit_code(), 0);
        return;
    }
    FAIL() << "the output never showed the expected pause screen";
}

// A compositor that goes away, at the pause screen or in play, ends the
// program with status 1 and the line that says why, as a lost X server does.
TEST(WaylandGameProgram, ALostCompositorSaysSoAndFails) {
    const std::string lost = "Tavik Kolvex: the display connection was lost\n";
    for (const bool in_play : {false, true}) {
        for (const int signal : {SIGKILL, SIGTERM}) {
            SCOPED_TRACE(std::string(in_play ? "in play, " : "at the pause, ") +
                         (signal == SIGKILL ? "SIGKILL" : "SIGTERM"));
            Weston weston({.nested = true});
            WaylandGame game;
            // The window: where the output stops being black.
            uint32_t left = 0, top = 0, right = 0, bottom = 0;
            ASSERT_TRUE(eventually(
                [&] {
                    const Screenshot shot = weston.screenshot();
                    left = shot.width, top = shot.height, right = bottom = 0;
                    for (uint32_t y = 0; y < shot.height; ++y)
                        for (uint32_t x = 0; x < shot.width; ++x) {
                            if (shot.at(x, y) == 0) continue;
                            left = std::min(left, x), right = std::max(right, x);
                            top = std::min(top, y), bottom = std::max(bottom, y);
                        }
                    return right > left && bottom > top && game.sent("wl_surface@");
                },
                10s));
            if (in_play) {
                const auto [x, y] = weston.output_origin();
                ASSERT_EQ(run({"xdotool", "mousemove", std::to_string(x + int32_t((left + right) / 2)),
                               std::to_string(y + int32_t((top + bottom) / 2)), "click", "1"}),
                          0);
                ASSERT_TRUE(eventually([&] { return game.sent("set_title(\"Score : "); }));
            }
            if (signal == SIGKILL) {
                weston.kill_now();
            } else {
                weston.terminate();
            }
            game.wait_for_exit(10s);
            EXPECT_EQ(game.exit_code(), 1);
            // A line of its own among the protocol traffic (and, under the
            // sanitizers, before their report of suppressed leaks).
            const std::string error = game.standard_error();
            EXPECT_NE(error.find("\n" + lost), std::string::npos)
                << error.substr(error.size() > 400 ? error.size() - 400 : 0);
        }
    }
}
