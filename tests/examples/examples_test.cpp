// The examples, each run as its own program under a virtual X server: what
// its window shows is read back and held against what the program draws,
// and it is played with real input from outside.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "x_session.h"

using namespace tavik_test;
using namespace std::chrono_literals;

namespace {

std::string example(const char* name) { return std::string(TAVIK_EXAMPLES_FOLDER) + "/" + name; }

bool exited_cleanly(const std::optional<int>& status) {
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

// A running example and its window.
struct Session {
    XServer& x;
    ChildProcess program;
    xcb_window_t window = 0;
    uint32_t width = 0;

    Session(XServer& server, const std::vector<std::string>& arguments, const std::string& caption_start)
        : x(server), program(arguments, {server.display_variable()}) {
        std::optional<xcb_window_t> found;
        const bool shown = eventually([&] {
            found = x.find_window([&](const std::string& c) { return c.rfind(caption_start, 0) == 0; });
            return found && x.viewable(*found);
        });
        if (shown) {
            window = *found;
            width = x.geometry(window).width;
        }
    }
    uint32_t pixel(const std::vector<uint32_t>& pixels, uint32_t px, uint32_t py) const {
        return pixels.at(size_t{py} * width + px);
    }
    bool pixel_becomes(uint32_t px, uint32_t py, uint32_t colour) {
        return eventually([&] {
            const std::vector<uint32_t> shown = x.pixels(window);
            return !shown.empty() && pixel(shown, px, py) == colour;
        }, 10s);
    }
    bool xdotool(const std::vector<std::string>& arguments) {
        std::vector<std::string> command{"xdotool"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return run_command(command, {x.display_variable()});
    }
    // Pointer to client coordinates (px, py).
    bool point_at(int px, int py) {
        const XServer::Geometry place = x.geometry(window);
        return xdotool({"mousemove", std::to_string(place.x + px), std::to_string(place.y + py)});
    }
};

struct Point {
    uint32_t x, y;
    uint32_t colour;
    const char* what;
};

}  // namespace

TEST(Examples, HelloShowsItsPictureUntilTheWindowIsClosed) {
    XServer x(640, 480);
    ASSERT_TRUE(x.ready());
    Session hello(x, {example("hello")}, "Hello");
    ASSERT_NE(hello.window, 0u) << hello.program.standard_error();
    EXPECT_EQ(x.geometry(hello.window).width, 320u);
    EXPECT_EQ(x.geometry(hello.window).height, 200u);

    const Point points[] = {
        {0, 0, 0x141E46, "the night sky, top left"},
        {319, 120, 0x141E46, "the night sky, right"},
        {260, 50, 0xFFD200, "the sun's centre"},
        {260, 22, 0xFFD200, "inside the sun's top"},
        {260, 18, 0x141E46, "above the sun"},
        {30, 130, 0xBE2828, "the red block's corner"},
        {130, 190, 0xBE2828, "the red block's other corner"},
        {131, 190, 0x141E46, "beside the red block"},
        {0, 195, 0xFFFFFF, "the ground line"},
        {319, 196, 0xFFFFFF, "the ground line's end"},
    };
    ASSERT_TRUE(hello.pixel_becomes(0, 0, 0x141E46));
    const std::vector<uint32_t> shown = x.pixels(hello.window);
    for (const Point& p : points) {
        EXPECT_EQ(hello.pixel(shown, p.x, p.y), p.colour) << p.what;
    }
    // The text: white letters between y 40 and 64, left of the sun.
    uint32_t text_pixels = 0;
    for (uint32_t py = 40; py < 64; ++py) {
        for (uint32_t px = 20; px < 200; ++px) text_pixels += hello.pixel(shown, px, py) == 0xFFFFFF;
    }
    EXPECT_GT(text_pixels, 100u);

    EXPECT_TRUE(hello.program.running());
    x.request_close(hello.window);
    EXPECT_TRUE(exited_cleanly(hello.program.wait_for_exit())) << hello.program.standard_error();
}

TEST(Examples, InputDrawsWithTheButtonsInTheChosenColourAndEndsOnEscape) {
    XServer x(640, 480);
    ASSERT_TRUE(x.ready());
    Session input(x, {example("input")}, "Input");
    ASSERT_NE(input.window, 0u) << input.program.standard_error();

    // A left-button drag draws a white line.
    ASSERT_TRUE(input.point_at(20, 50));
    ASSERT_TRUE(input.xdotool({"mousedown", "1"}));
    ASSERT_TRUE(input.point_at(60, 50));
    ASSERT_TRUE(input.point_at(100, 50));
    ASSERT_TRUE(input.xdotool({"mouseup", "1"}));
    EXPECT_TRUE(input.pixel_becomes(60, 50, 0xFFFFFF));
    EXPECT_TRUE(input.pixel_becomes(100, 50, 0xFFFFFF));

    // G held: the next stroke is green; it crosses the white one.
    ASSERT_TRUE(input.xdotool({"keydown", "g"}));
    ASSERT_TRUE(input.point_at(80, 30));
    ASSERT_TRUE(input.xdotool({"mousedown", "1"}));
    ASSERT_TRUE(input.point_at(80, 70));
    ASSERT_TRUE(input.xdotool({"mouseup", "1"}));
    EXPECT_TRUE(input.pixel_becomes(80, 60, 0x28DC28));
    ASSERT_TRUE(input.xdotool({"keyup", "g"}));

    // A right-button drag erases along its way.
    ASSERT_TRUE(input.point_at(40, 50));
    ASSERT_TRUE(input.xdotool({"mousedown", "3"}));
    ASSERT_TRUE(input.point_at(90, 50));
    ASSERT_TRUE(input.xdotool({"mouseup", "3"}));
    EXPECT_TRUE(input.pixel_becomes(60, 50, 0x000000));
    const std::vector<uint32_t> shown = x.pixels(input.window);
    EXPECT_EQ(input.pixel(shown, 100, 50), 0xFFFFFFu) << "past the erased part";
    EXPECT_EQ(input.pixel(shown, 80, 40), 0x28DC28u) << "the green stroke";

    ASSERT_TRUE(input.xdotool({"keydown", "Escape"}));
    EXPECT_TRUE(exited_cleanly(input.program.wait_for_exit())) << input.program.standard_error();
    input.xdotool({"keyup", "Escape"});
}

TEST(Examples, AnimationMovesUntilPausedThenHoldsStill) {
    XServer x(640, 480);
    ASSERT_TRUE(x.ready());
    Session animation(x, {example("animation")}, "Animation");
    ASSERT_NE(animation.window, 0u) << animation.program.standard_error();

    // Running, the frames differ from one look to the next.
    std::vector<uint32_t> first;
    ASSERT_TRUE(eventually([&] { return !(first = x.pixels(animation.window)).empty(); }));
    EXPECT_TRUE(eventually([&] { return x.pixels(animation.window) != first; }, 10s));

    // Paused, the picture stops changing: two looks five frame periods
    // apart agree. (The key is held until then: the program looks at the
    // key field once a frame.)
    ASSERT_TRUE(animation.xdotool({"keydown", "space"}));
    std::vector<uint32_t> still;
    EXPECT_TRUE(eventually([&] {
        const std::vector<uint32_t> before = x.pixels(animation.window);
        std::this_thread::sleep_for(100ms);
        still = x.pixels(animation.window);
        return !still.empty() && still == before;
    }, 10s));
    ASSERT_TRUE(animation.xdotool({"keyup", "space"}));
    // Orange sprite pixels are on the frame.
    EXPECT_NE(std::find(still.begin(), still.end(), 0xFF9614u), still.end());

    ASSERT_TRUE(animation.xdotool({"keydown", "Escape"}));
    EXPECT_TRUE(exited_cleanly(animation.program.wait_for_exit())) << animation.program.standard_error();
    animation.xdotool({"keyup", "Escape"});
}
