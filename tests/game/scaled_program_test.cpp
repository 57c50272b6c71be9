// The real program on large virtual screens: the window at the scale that
// fits, pixel for pixel the library's frame in blocks, its size kept against
// a resize, still played by a real click and a real Escape; and the --scale
// option's answers.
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

bool exited_with(const std::optional<int>& status, int code) {
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == code;
}

bool is_game_window(const std::string& caption) { return caption == "Tavik Kolvex"; }

// A frame's pixels, each as a scale x scale block: the frame resized by
// nearest neighbour.
std::vector<uint32_t> blocks(const Tavik<unsigned char>& frame, uint32_t scale) {
    const std::vector<uint32_t> pixels = shown(frame);
    std::vector<uint32_t> result;
    for (uint32_t y = 0; y < frame.height * scale; ++y)
        for (uint32_t x = 0; x < frame.width * scale; ++x) result.push_back(pixels[(y / scale) * frame.width + x / scale]);
    return result;
}

struct Screen {
    uint32_t width, height, scale;
};

class ScaledProgram : public testing::TestWithParam<Screen> {};

TEST_P(ScaledProgram, OpensAtTheScaleThatFitsAndStillPlays) {
    const Screen screen = GetParam();
    XServer xvfb(screen.width, screen.height);
    Observer x(xvfb);

    // The pictures come from a generator seeded with the time in seconds:
    // the test draws the same ones when it starts within the program's second.
    for (int attempt = 0; attempt < 4; ++attempt) {
        const std::time_t now = std::time(nullptr);
        eventually([&] { return std::time(nullptr) != now; }, 2s);
        const std::time_t start = std::time(nullptr);
        ChildProcess game({program}, {x.display_variable()});
        GameState state = GameState::generate();
        if (std::time(nullptr) != start) continue;
        std::optional<xcb_window_t> window;
        ASSERT_TRUE(eventually([&] { return (window = x.find_window(is_game_window)) && x.mapped(*window); }))
            << game.standard_error();

        const std::vector<uint32_t> expected = blocks(pause_frame(state), screen.scale);
        if (!eventually([&] { return x.pixels(*window) == expected; }, 5s)) continue;
        const Observer::Geometry place = x.geometry(*window);
        EXPECT_EQ(place.width, 256 * screen.scale);
        EXPECT_EQ(place.height, 360 * screen.scale);
        EXPECT_EQ(place.x, static_cast<int32_t>(screen.width - 256 * screen.scale) / 2);
        EXPECT_EQ(place.y, static_cast<int32_t>(screen.height - 360 * screen.scale) / 2);

        // The user's resize (here xdotool's, there being no window manager)
        // is undone: the window is 256 s x 360 s again and shows the blocks.
        ASSERT_TRUE(run_command({"xdotool", "windowsize", std::to_string(*window), "700", "500"},
                                {x.display_variable()}));
        EXPECT_TRUE(eventually([&] {
            const Observer::Geometry now = x.geometry(*window);
            return now.width == 256 * screen.scale && now.height == 360 * screen.scale;
        })) << x.geometry(*window).width << " x " << x.geometry(*window).height;
        EXPECT_TRUE(eventually([&] { return x.pixels(*window) == expected; }));

        state.new_game();
        const std::string score = "Score : 0/" + std::to_string(state.brick_count);
        ASSERT_TRUE(run_command({"xdotool", "mousemove", std::to_string(place.x + 100 * screen.scale),
                                 std::to_string(place.y + 200 * screen.scale), "click", "1"},
                                {x.display_variable()}));
        EXPECT_TRUE(eventually([&] { return x.caption(*window) == score; })) << x.caption(*window);

        ASSERT_TRUE(run_command({"xdotool", "keydown", "Escape"}, {x.display_variable()}));
        const std::optional<int> status = game.wait_for_exit();
        run_command({"xdotool", "keyup", "Escape"}, {x.display_variable()});
        EXPECT_TRUE(exited_with(status, 0)) << game.standard_error();
        return;
    }
    FAIL() << "the window never showed the expected pause screen";
}

INSTANTIATE_TEST_SUITE_P(LargeScreens, ScaledProgram,
                         testing::Values(Screen{2560, 1440, 2}, Screen{3840, 2160, 3}),
                         [](const testing::TestParamInfo<Screen>& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

TEST(ScaledProgramOption, OverridesTheScreensScale) {
    XServer xvfb(2560, 1440);
    Observer x(xvfb);
    ChildProcess game({program, "--scale", "1"}, {x.display_variable()});
    std::optional<xcb_window_t> window;
    ASSERT_TRUE(eventually([&] { return (window = x.find_window(is_game_window)) && x.mapped(*window); }))
        << game.standard_error();
    EXPECT_TRUE(eventually([&] {
        const Observer::Geometry place = x.geometry(*window);
        return place.width == 256 && place.height == 360 && place.x == (2560 - 256) / 2;
    }));
    // Closed once the pause screen (its white text) is up: a close while the
    // window is still being centred is undone by the centring, which shows it.
    ASSERT_TRUE(eventually([&] {
        const std::vector<uint32_t> pixels = x.pixels(*window);
        return std::find(pixels.begin(), pixels.end(), 0xFFFFFFu) != pixels.end();
    })) << game.standard_error();
    x.request_close(*window);
    EXPECT_TRUE(exited_with(game.wait_for_exit(), 0)) << game.standard_error();
}

// A scale too large for the screen: the window keeps its top-left corner
// on the screen, centred along an axis where it fits.
TEST(ScaledProgramOption, AWindowLargerThanTheScreenStartsAtItsTopLeft) {
    XServer xvfb(1024, 768);
    Observer x(xvfb);
    struct Case {
        const char* scale;
        uint32_t width, height;
        int32_t x, y;
    };
    for (const Case& c : {Case{"8", 2048, 2880, 0, 0}, Case{"3", 768, 1080, 128, 0}, Case{"2", 512, 720, 256, 24}}) {
        SCOPED_TRACE(std::string("--scale ") + c.scale);
        ChildProcess game({program, "--scale", c.scale}, {x.display_variable()});
        std::optional<xcb_window_t> window;
        ASSERT_TRUE(eventually([&] { return (window = x.find_window(is_game_window)) && x.mapped(*window); }))
            << game.standard_error();
        EXPECT_TRUE(eventually([&] {
            const Observer::Geometry place = x.geometry(*window);
            return place.width == c.width && place.height == c.height && place.x == c.x && place.y == c.y;
        })) << x.geometry(*window).x << ", " << x.geometry(*window).y;
        // Closed once a frame is shown (the bricks at the top are on the
        // screen at every scale): a close while the window is still being
        // placed is undone by the placing, which shows it.
        ASSERT_TRUE(eventually([&] {
            const std::vector<uint32_t> pixels =
                x.pixels(*window, std::min(c.width, 1024u - c.x), std::min(c.height, 768u - c.y));
            return std::any_of(pixels.begin(), pixels.end(), [](uint32_t p) { return p != 0; });
        })) << game.standard_error();
        x.request_close(*window);
        EXPECT_TRUE(exited_with(game.wait_for_exit(), 0)) << game.standard_error();
    }
}

TEST(ScaledProgramOption, BadValuesPrintTheUsageAndExitWithStatusTwo) {
    struct Case {
        std::vector<std::string> arguments;
        const char* complaint;
    };
    for (const Case& c : {Case{{"--scale", "0"}, "--scale takes a number from 1 to 8, not \"0\"."},
                          Case{{"--scale", "9"}, "--scale takes a number from 1 to 8, not \"9\"."},
                          Case{{"--scale", "two"}, "--scale takes a number from 1 to 8, not \"two\"."},
                          Case{{"--scale"}, "--scale needs a number from 1 to 8."},
                          Case{{"--fullscreen"}, "unknown argument \"--fullscreen\"."}}) {
        std::vector<std::string> arguments{program};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        // No X server listens here: the answer must come before any window.
        ChildProcess game(arguments, {"DISPLAY=:65000"});
        EXPECT_TRUE(exited_with(game.wait_for_exit(), 2)) << c.complaint;
        const std::string error = game.standard_error();
        EXPECT_NE(error.find(std::string("tavik_kolvex: ") + c.complaint), std::string::npos) << error;
        EXPECT_NE(error.find("Usage: tavik_kolvex [--scale N]"), std::string::npos) << error;
    }
    // --help writes the usage to the standard output, here sent to the error file.
    ChildProcess help({"/bin/sh", "-c", "exec \"$0\" --help >&2", program}, {"DISPLAY=:65000"});
    EXPECT_TRUE(exited_with(help.wait_for_exit(), 0));
    EXPECT_NE(help.standard_error().find("--scale N  shows the 256 x 360 game"), std::string::npos)
        << help.standard_error();
}

}  // namespace
