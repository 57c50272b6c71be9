// The game's window sized to the screen, its --scale option, and the loop
// at a scale above 1 on the headless display.
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include "tavik/display/headless_display.h"
#include "game/command_line.h"
#include "game/frame_loop.h"
#include "game/window_scale.h"
#include "shown_frames.h"
#include "support/eventually.h"

using namespace tavik_kolvex;
using namespace tavik_library::platform;
using tavik_test::eventually;
using tavik_test::pause_frame;
using tavik_test::shown;

namespace {

// A frame's pixels, each as a scale x scale block.
std::vector<uint32_t> blocks(const Tavik<unsigned char>& frame, uint32_t scale) {
    const std::vector<uint32_t> pixels = shown(frame);
    std::vector<uint32_t> result;
    // Dividing each target coordinate by the scale repeats a source pixel across its block and a
    // source row down it. At scale 2 on a 256-wide frame, target (3, 5) reads source (1, 2), which
    // is index 2 * 256 + 1 = 513.
    for (uint32_t y = 0; y < frame.height * scale; ++y)
        for (uint32_t x = 0; x < frame.width * scale; ++x) result.push_back(pixels[(y / scale) * frame.width + x / scale]);
    return result;
}

TEST(WindowScale, AWindowIsCentredWhereItFitsElseStartsAtTheScreensEdge) {
    struct Case {
        uint32_t screen, window;
        int origin;
    };
    // The origin is half the space left over, rounded down: (1024 - 256) / 2 = 384, and 1 / 2 = 0
    // for a 1023-wide window. A window wider than the screen must give 0, not a wrapped unsigned
    // difference. The last case leaves 3999999744, too large for a 32-bit int until it is halved.
    for (const Case& c : {Case{1024, 256, 384}, Case{768, 360, 204}, Case{1024, 1023, 0}, Case{1024, 1024, 0},
                          Case{1024, 2048, 0}, Case{768, 2880, 0}, Case{0, 256, 0}, Case{4000000000u, 256, 1999999872}}) {
        EXPECT_EQ(window_origin(c.screen, c.window), c.origin) << c.screen << ", " << c.window;
    }
}

TEST(WindowScale, TheLargestScaleThatFitsSixtyPercentOfTheScreenAndAtLeastTheSuggested) {
    struct Case {
        uint32_t screen_height, suggested, scale;
    };
    // The threshold for scale 2 is 1200 lines, as 60% of that is 720 = 2 * 360, while 1199 gives
    // 719.4 and stays at 1. A larger suggestion wins over the fit (1080 with 2 suggested gives 2),
    // a smaller one loses (2160 with 2 gives 3), and the result stays within 1 to 8 even for a
    // suggestion of 12 or 0.
    for (const Case& c : {Case{768, 1, 1}, Case{1080, 1, 1}, Case{1199, 1, 1}, Case{1200, 1, 2}, Case{1440, 1, 2},
                          Case{2160, 1, 3}, Case{4320, 1, 7}, Case{100000, 1, 8}, Case{400, 1, 1}, Case{0, 1, 1},
                          Case{1080, 2, 2}, Case{1440, 3, 3}, Case{2160, 2, 3}, Case{768, 12, 8}, Case{768, 0, 1}}) {
        EXPECT_EQ(fitting_scale(c.screen_height, 360, c.suggested), c.scale)
            << "screen height " << c.screen_height << ", suggested " << c.suggested;
    }
}

CommandLine parse(std::vector<const char*> arguments) {
    // Stands in for argv[0], so the arguments under test begin at index 1. Unlike the argv of
    // main, the array has no null pointer after its last entry, so the count alone marks its end.
    arguments.insert(arguments.begin(), "tavik_kolvex");
    return parse_command_line(static_cast<int>(arguments.size()), arguments.data());
}

TEST(CommandLine, TakesAScaleFromOneToEightAndHelp) {
    EXPECT_EQ(parse({}).action, CommandLine::Action::play);
    // Zero stands for no scale given; it cannot be confused with a request, since the option
    // itself refuses 0.
    EXPECT_EQ(parse({}).scale, 0u);
    EXPECT_EQ(parse({"--scale", "1"}).scale, 1u);
    EXPECT_EQ(parse({"--scale", "8"}).scale, 8u);
    EXPECT_EQ(parse({"--scale=3"}).scale, 3u);
    EXPECT_EQ(parse({"--scale", "2"}).action, CommandLine::Action::play);
    EXPECT_EQ(parse({"--help"}).action, CommandLine::Action::help);
    EXPECT_EQ(parse({"--scale", "2", "--help"}).action, CommandLine::Action::help);
    EXPECT_NE(std::string(usage_text).find("--scale N"), std::string::npos);
}

TEST(CommandLine, RefusesAnythingElse) {
    struct Case {
        std::vector<const char*> arguments;
        const char* error;
    };
    // An option with nothing after it gets its own message, while an empty value, in either
    // spelling, is quoted back like other bad values. Digits followed by something else, as in
    // "2x", are refused whole, and an argument left over after a valid scale is reported by
    // itself.
    for (const Case& c : {Case{{"--scale"}, "--scale needs a number from 1 to 8."},
                          Case{{"--scale", "0"}, "--scale takes a number from 1 to 8, not \"0\"."},
                          Case{{"--scale", "9"}, "--scale takes a number from 1 to 8, not \"9\"."},
                          Case{{"--scale", "-2"}, "--scale takes a number from 1 to 8, not \"-2\"."},
                          Case{{"--scale", "2x"}, "--scale takes a number from 1 to 8, not \"2x\"."},
                          Case{{"--scale", "1.5"}, "--scale takes a number from 1 to 8, not \"1.5\"."},
                          Case{{"--scale", ""}, "--scale takes a number from 1 to 8, not \"\"."},
                          Case{{"--scale="}, "--scale takes a number from 1 to 8, not \"\"."},
                          Case{{"--scale", "2", "3"}, "unknown argument \"3\"."},
                          Case{{"-s"}, "unknown argument \"-s\"."}}) {
        const CommandLine command = parse(c.arguments);
        EXPECT_EQ(command.action, CommandLine::Action::usage_error) << c.error;
        EXPECT_EQ(command.error, c.error);
    }
}

TEST(ScaledGame, OpensCentredAtTheScaleShowsBlocksAndUndoesAUsersResize) {
    // The screen size has to be set before the window opens, because the centred position expected
    // below is worked out from it.
    headless::select(2560, 1440);
    GameState state = GameState::generate();
    Tavik<unsigned char> frame = state.board_image;
    const std::unique_ptr<TavikDisplay> display = open_game_window(frame, 2);
    headless::HeadlessWindow* window = headless::window_of(*display);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->caption(), "Tavik Kolvex");
    EXPECT_EQ(window->client_width(), 512u);
    EXPECT_EQ(window->client_height(), 720u);
    EXPECT_EQ(window->client_x(), (2560 - 512) / 2);
    EXPECT_EQ(window->client_y(), (1440 - 720) / 2);
    // The window already shows the board in blocks before the frame loop has run.
    EXPECT_EQ(window->pixels(), blocks(state.board_image, 2));

    // The loop runs on its own thread and uses display, state and frame by reference. The future
    // is declared after them, and its destructor waits for the thread, so they outlive the loop
    // even when an assertion leaves the test early.
    std::future<int> loop = std::async(std::launch::async, [&] {
        return run_frame_loop(*display, state, frame, real_time_pacer(*display));
    });
    // Drawn from the very state the loop was given, so no matching of seeds is needed; it has to
    // be made before the click below starts a new game.
    const std::vector<uint32_t> pause = blocks(pause_frame(state), 2);
    EXPECT_TRUE(eventually([&] { return window->pixels() == pause; }));

    // The pause screen gives a resized window back its 512 x 720.
    window->resize(700, 500);
    EXPECT_TRUE(eventually([&] { return window->client_width() == 512 && window->client_height() == 720; }));
    EXPECT_TRUE(eventually([&] { return window->pixels() == pause; }));

    // A click starts a game; Escape ends the program.
    window->move_pointer(300, 400);
    window->click(headless::left);
    // Only the start of the caption is compared, so the number of bricks after the slash is left
    // open.
    EXPECT_TRUE(eventually([&] { return window->caption().rfind("Score : 0/", 0) == 0; })) << window->caption();
    window->press_key(27);
    // The wait is bounded and checked first because get() would block for as long as the loop kept
    // running.
    ASSERT_EQ(loop.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(loop.get(), 0);
}

}  // namespace
