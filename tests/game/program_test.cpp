// The real program under a virtual X server, played from outside: what its
// window shows, a real click, a real key, closing the window, and starting
// without any X server.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <ctime>
#include <string>

#include "game/game_state.h"
#include "shown_frames.h"
#include "support/x_server.h"

using namespace tavik_test;
using namespace std::chrono_literals;

namespace {

const std::string program = TAVIK_KOLVEX_PROGRAM;
constexpr uint32_t screen_width = 1024;
constexpr uint32_t screen_height = 768;

bool exited_with(const std::optional<int>& status, int code) {
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == code;
}

bool is_game_window(const std::string& caption) { return caption == "Tavik Kolvex"; }

// The pause text is white; the dimmed background it is drawn over never is.
bool shows_pause_text(const std::vector<uint32_t>& pixels) {
    return std::find(pixels.begin(), pixels.end(), 0xFFFFFFu) != pixels.end();
}

// The background comes from a generator seeded with the time in seconds, so
// the test can draw the same pictures only within the second the program
// draws its own: starts just after a second begins.
void wait_for_a_new_second() {
    const std::time_t now = std::time(nullptr);
    eventually([&] { return std::time(nullptr) != now; }, 2s);
}

}  // namespace

TEST(GameProgram, ShowsThePauseScreenStartsOnAClickAndEndsOnEscape) {
    XServer xvfb(screen_width, screen_height);
    Observer x(xvfb);

    for (int attempt = 0; attempt < 4; ++attempt) {
        wait_for_a_new_second();
        const std::time_t start = std::time(nullptr);
        ChildProcess game({program}, {x.display_variable()});
        GameState state = GameState::generate();
        if (std::time(nullptr) != start) {
            continue;  // the pictures may come from another seed: try again
        }
        std::optional<xcb_window_t> window;
        ASSERT_TRUE(eventually([&] { return (window = x.find_window(is_game_window)) && x.mapped(*window); }))
            << game.standard_error();

        // The window shows, one pixel per pixel, the pause frame the library
        // draws for these pictures.
        const std::vector<uint32_t> expected = shown(pause_frame(state));
        if (!eventually([&] { return x.pixels(*window) == expected; }, 5s)) {
            continue;
        }
        const Observer::Geometry place = x.geometry(*window);
        EXPECT_EQ(place.x, static_cast<int32_t>(screen_width - 256) / 2);
        EXPECT_EQ(place.y, static_cast<int32_t>(screen_height - 360) / 2);
        EXPECT_EQ(place.width, 256u);
        EXPECT_EQ(place.height, 360u);

        // A real click starts the game the generator lays next.
        state.new_game();
        const std::string score = "Score : 0/" + std::to_string(state.brick_count);
        ASSERT_TRUE(run_command({"xdotool", "mousemove", std::to_string(place.x + 100),
                                 std::to_string(place.y + 200), "click", "1"},
                                {x.display_variable()}));
        EXPECT_TRUE(eventually([&] { return x.caption(*window) == score; })) << x.caption(*window);

        // A real Escape, held, ends the program with status 0.
        ASSERT_TRUE(run_command({"xdotool", "keydown", "Escape"}, {x.display_variable()}));
        const std::optional<int> status = game.wait_for_exit();
        run_command({"xdotool", "keyup", "Escape"}, {x.display_variable()});
        EXPECT_TRUE(exited_with(status, 0)) << game.standard_error();
        return;
    }
    FAIL() << "the window never showed the expected pause screen";
}

TEST(GameProgram, ClosingTheWindowEndsTheProgram) {
    XServer xvfb(screen_width, screen_height);
    Observer x(xvfb);
    ChildProcess game({program}, {x.display_variable()});
    std::optional<xcb_window_t> window;
    ASSERT_TRUE(eventually([&] { return (window = x.find_window(is_game_window)) && x.mapped(*window); }))
        << game.standard_error();
    // A player closes the window once the pause screen is up; a close before
    // the window has been centred would be undone by the centring, which
    // shows the window again.
    ASSERT_TRUE(eventually([&] { return shows_pause_text(x.pixels(*window)); })) << game.standard_error();
    x.request_close(*window);
    EXPECT_TRUE(exited_with(game.wait_for_exit(), 0)) << game.standard_error();
}

TEST(GameProgram, WithoutAnXServerSaysSoAndFails) {
    // No server listens on this display number.
    ChildProcess game({program}, {"DISPLAY=:65000"});
    const std::optional<int> status = game.wait_for_exit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(exited_with(status, 1)) << "wait status " << *status;
    EXPECT_NE(game.standard_error().find("TavikDisplay::TavikDisplay() : "), std::string::npos)
        << game.standard_error();
}

namespace {

// Starts the program and waits until its pause screen is up.
struct RunningGame {
    explicit RunningGame(Observer& x) : server(x), game({program}, {x.display_variable()}) {}

    bool at_pause_screen() {
        return eventually([&] { return (window = server.find_window(is_game_window)) && server.mapped(*window); }) &&
               eventually([&] { return shows_pause_text(server.pixels(*window)); });
    }
    bool playing() {
        return run_command({"xdotool", "mousemove", "--window", std::to_string(*window), "100", "200", "click", "1"},
                           {server.display_variable()}) &&
               eventually([&] { return server.caption(*window).rfind("Score : ", 0) == 0; });
    }
    // A press and release of a key with about a millisecond between them.
    bool tap(const char* key) {
        return run_command({"xdotool", "keydown", key, "sleep", "0.001", "keyup", key}, {server.display_variable()});
    }

    Observer& server;
    ChildProcess game;
    std::optional<xcb_window_t> window;
};

}  // namespace

TEST(GameProgram, AOneMillisecondTapOfEscapeOrQQuitsAtThePauseAndDuringPlay) {
    struct Case {
        const char* key;
        bool during_play;
    };
    for (const Case& c : {Case{"Escape", false}, Case{"q", false}, Case{"Escape", true}, Case{"q", true}}) {
        SCOPED_TRACE(std::string(c.key) + (c.during_play ? " during play" : " at \"Get Ready ?\""));
        XServer xvfb(screen_width, screen_height);
        Observer x(xvfb);
        RunningGame running(x);
        ASSERT_TRUE(running.at_pause_screen()) << running.game.standard_error();
        if (c.during_play) {
            ASSERT_TRUE(running.playing());
        }
        ASSERT_TRUE(running.tap(c.key));
        EXPECT_TRUE(exited_with(running.game.wait_for_exit(10s), 0)) << running.game.standard_error();
    }
}

TEST(GameProgram, ALostDisplaySaysSoAndFails) {
    enum class Loss { server_killed, window_destroyed, client_killed };
    for (const Loss loss : {Loss::server_killed, Loss::window_destroyed, Loss::client_killed}) {
        SCOPED_TRACE(static_cast<int>(loss));
        XServer xvfb(screen_width, screen_height);
        Observer x(xvfb);
        RunningGame running(x);
        ASSERT_TRUE(running.at_pause_screen()) << running.game.standard_error();
        switch (loss) {
        case Loss::server_killed: xvfb.kill_now(); break;
        case Loss::window_destroyed: x.destroy_window(*running.window); break;
        case Loss::client_killed:
            ASSERT_TRUE(run_command({"xdotool", "windowkill", std::to_string(*running.window)}, {x.display_variable()}));
            break;
        }
        EXPECT_TRUE(exited_with(running.game.wait_for_exit(10s), 1)) << running.game.standard_error();
        EXPECT_EQ(running.game.standard_error(), "Tavik Kolvex: the display connection was lost\n");
    }
}
