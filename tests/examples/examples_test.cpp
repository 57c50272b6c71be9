// The examples, each run as its own program under a virtual X server: what
// its window shows is read back and held against what the program draws,
// and it is played with real input from outside.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "support/x_server.h"

using namespace tavik_test;
using namespace std::chrono_literals;

namespace {

std::string example(const char* name) { return std::string(TAVIK_EXAMPLES_FOLDER) + "/" + name; }

bool exited_cleanly(const std::optional<int>& status) {
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

// A running example and its window.
struct Session {
    Observer& x;
    ChildProcess program;
    xcb_window_t window = 0;
    uint32_t width = 0;

    Session(Observer& server, const std::vector<std::string>& arguments, const std::string& caption_start)
        : x(server), program(arguments, {server.display_variable()}) {
        std::optional<xcb_window_t> found;
        const bool shown = eventually([&] {
            found = x.find_window([&](const std::string& c) { return c.rfind(caption_start, 0) == 0; });
            return found && x.mapped(*found);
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
        const Observer::Geometry place = x.geometry(window);
        return xdotool({"mousemove", std::to_string(place.x + px), std::to_string(place.y + py)});
    }
};

struct Point {
    uint32_t x, y;
    uint32_t colour;
    const char* what;
};

// A folder of its own for a test's files, removed afterwards.
struct Folder {
    std::string path;
    Folder() {
        std::string pattern = testing::TempDir() + "tavik_examples_XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) path = pattern;
    }
    ~Folder() {
        if (!path.empty()) run_command({"rm", "-rf", path}, {});
    }
    std::string operator/(const char* name) const { return path + "/" + name; }
};

// A picture file as ImageMagick reads it: width, height and 0x00RRGGBB
// pixels, or nothing when it cannot read the file.
struct Picture {
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(uint32_t px, uint32_t py) const { return pixels.at(size_t{py} * width + px); }
};
std::optional<Picture> read_with_imagemagick(const std::string& file) {
    Picture picture;
    ChildProcess identify({"/usr/bin/identify", "-format", "%w %h", file});
    identify.wait_for_exit();
    if (identify.exit_code() != 0 ||
        std::sscanf(identify.standard_output().c_str(), "%u %u", &picture.width, &picture.height) != 2) {
        return std::nullopt;
    }
    ChildProcess convert({"/usr/bin/convert", file, "-depth", "8", "rgb:-"});
    convert.wait_for_exit();
    const std::string bytes = convert.standard_output();
    if (convert.exit_code() != 0 || bytes.size() != size_t{picture.width} * picture.height * 3) return std::nullopt;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        picture.pixels.push_back(uint32_t{static_cast<unsigned char>(bytes[i])} << 16 |
                                 uint32_t{static_cast<unsigned char>(bytes[i + 1])} << 8 |
                                 static_cast<unsigned char>(bytes[i + 2]));
    }
    return picture;
}

// Processor time a process has used so far, all its threads, in clock ticks.
uint64_t processor_ticks(pid_t pid) {
    std::FILE* stat = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (stat == nullptr) return 0;
    char line[1024] = {};
    const bool read = std::fgets(line, sizeof line, stat) != nullptr;
    std::fclose(stat);
    // The fields after the command's name, which ends with the last ')':
    // state is the first, user time the 12th and system time the 13th.
    const char* rest = read ? std::strrchr(line, ')') : nullptr;
    unsigned long long user = 0, system = 0;
    if (rest == nullptr ||
        std::sscanf(rest + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &user, &system) != 2) {
        return 0;
    }
    return user + system;
}

// Whether two colours differ by at most `tolerance` in each component.
bool near(uint32_t a, uint32_t b, int tolerance) {
    for (int shift = 0; shift < 24; shift += 8) {
        if (std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)) > tolerance) return false;
    }
    return true;
}

}  // namespace

TEST(Examples, HelloShowsItsPictureUntilTheWindowIsClosed) {
    XServer xvfb(640, 480);
    Observer x(xvfb);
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
    XServer xvfb(640, 480);
    Observer x(xvfb);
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
    // A click, pressed and released at once, leaves a green dot.
    ASSERT_TRUE(input.point_at(200, 150));
    ASSERT_TRUE(input.xdotool({"click", "1"}));
    EXPECT_TRUE(input.pixel_becomes(200, 150, 0x28DC28));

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
    XServer xvfb(640, 480);
    Observer x(xvfb);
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

    // Paused, the program sleeps until the next key: over half a second it
    // uses next to no processor time, where a loop that kept polling would
    // use most of it.
    const uint64_t ticks_before = processor_ticks(animation.program.pid());
    std::this_thread::sleep_for(500ms);
    const uint64_t ticks_paused = processor_ticks(animation.program.pid()) - ticks_before;
    EXPECT_LE(ticks_paused * 1000 / uint64_t(sysconf(_SC_CLK_TCK)), 50u) << "milliseconds of processor time";

    ASSERT_TRUE(animation.xdotool({"keydown", "Escape"}));
    EXPECT_TRUE(exited_cleanly(animation.program.wait_for_exit())) << animation.program.standard_error();
    animation.xdotool({"keyup", "Escape"});
}

TEST(Examples, OffscreenSavesWhatItsHeadlessWindowShowedWithoutAnyDisplay) {
    Folder folder;
    ASSERT_FALSE(folder.path.empty());
    const std::string file = folder / "badge.png";
    // No window system at all: no X server and no Wayland compositor to reach.
    ChildProcess offscreen({example("offscreen"), file}, {"DISPLAY=", "WAYLAND_DISPLAY="});
    ASSERT_TRUE(exited_cleanly(offscreen.wait_for_exit())) << offscreen.standard_error();

    const std::optional<Picture> saved = read_with_imagemagick(file);
    ASSERT_TRUE(saved) << "ImageMagick cannot read " << file;
    EXPECT_EQ(saved->width, 200u);
    EXPECT_EQ(saved->height, 120u);
    const Point points[] = {
        {0, 0, 0xF0BE28, "the gold border, top left"},
        {199, 119, 0xF0BE28, "the gold border, bottom right"},
        {3, 60, 0xF0BE28, "the border's inner column"},
        {4, 4, 0x1E3C8C, "the blue field's corner"},
        {195, 115, 0x1E3C8C, "the blue field's other corner"},
        {100, 70, 0xF0BE28, "the disc the played click drew"},
        {100, 52, 0xF0BE28, "inside the disc's top"},
        {100, 48, 0x1E3C8C, "above the disc"},
    };
    for (const Point& p : points) EXPECT_EQ(saved->at(p.x, p.y), p.colour) << p.what;
    uint32_t text_pixels = 0;
    for (uint32_t py = 12; py < 25; ++py) {
        for (uint32_t px = 12; px < 180; ++px) text_pixels += saved->at(px, py) == 0xFFFFFF;
    }
    EXPECT_GT(text_pixels, 50u) << "the white text";
}

// 100 frames of a moving ball, as ImageMagick reads the animation back: the
// ball is somewhere else in the middle frame than in the first.
TEST(Examples, RecordSavesOneHundredFramesAsAnAnimation) {
    Folder folder;
    ASSERT_FALSE(folder.path.empty());
    for (const char* name : {"record.gif", "record.webp"}) {
        SCOPED_TRACE(name);
        const std::string file = folder / name;
        ChildProcess record({example("record"), file}, {"DISPLAY=", "WAYLAND_DISPLAY="});
        ASSERT_TRUE(exited_cleanly(record.wait_for_exit())) << record.standard_error();
        ChildProcess identify({"/usr/bin/identify", "-format", "%T\n", file});
        identify.wait_for_exit();
        const std::string delays = identify.standard_output();
        EXPECT_EQ(std::count(delays.begin(), delays.end(), '\n'), 100);
        EXPECT_EQ(delays.substr(0, 2), "4\n");  // 40 ms, in hundredths of a second
        // Every frame as shown, 160 x 120 each.
        ChildProcess convert({"/usr/bin/convert", file, "-coalesce", "-depth", "8", "rgb:-"});
        convert.wait_for_exit();
        const std::string bytes = convert.standard_output();
        ASSERT_EQ(bytes.size(), 100u * 160 * 120 * 3);
        const auto at = [&](uint32_t frame, uint32_t px, uint32_t py) {
            const size_t i = ((size_t{frame} * 120 + py) * 160 + px) * 3;
            return uint32_t{static_cast<unsigned char>(bytes[i])} << 16 |
                   uint32_t{static_cast<unsigned char>(bytes[i + 1])} << 8 | static_cast<unsigned char>(bytes[i + 2]);
        };
        // The ball starts at (140, 60) and is on the other side half way.
        EXPECT_EQ(at(0, 140, 60), 0xFAC828u);
        EXPECT_EQ(at(50, 140, 60), 0x141E3Cu);
        EXPECT_EQ(at(50, 20, 60), 0xFAC828u);
    }
}

TEST(Examples, OffscreenFailsWithAMessageWhenItCannotSave) {
    ChildProcess offscreen({example("offscreen"), "/nonexistent-folder/badge.png"}, {"DISPLAY="});
    const std::optional<int> status = offscreen.wait_for_exit();
    ASSERT_TRUE(status && WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 1);
    EXPECT_NE(offscreen.standard_error().find("/nonexistent-folder/badge.png"), std::string::npos)
        << offscreen.standard_error();
}

// Pictures made by ImageMagick, shown by the viewer on a 640 x 480 screen.
TEST(Examples, ViewerShowsAPictureFileScaledToFitTheScreen) {
    Folder folder;
    ASSERT_FALSE(folder.path.empty());
    struct Case {
        const char* file;
        std::vector<std::string> make;  // the ImageMagick arguments that make it
        uint32_t width, height;         // the window the viewer should open
        int tolerance;                  // JPEG is lossy
        std::vector<Point> points;
    };
    const Case cases[] = {
        // 1200 x 600 fits three quarters of the screen (480 x 360) at 0.4.
        {"halves.png", {"-size", "600x600", "xc:#FF0000", "-size", "600x600", "xc:#0000FF", "+append"},
         480, 240, 0, {{10, 120, 0xFF0000, "the red half"}, {470, 120, 0x0000FF, "the blue half"},
                       {230, 10, 0xFF0000, "red near the middle"}, {250, 230, 0x0000FF, "blue near the middle"}}},
        {"halves.jpg", {"-size", "600x600", "xc:#FF0000", "-size", "600x600", "xc:#0000FF", "+append",
                        "-quality", "95"},
         480, 240, 8, {{10, 120, 0xFF0000, "the red half"}, {470, 120, 0x0000FF, "the blue half"}}},
        // A small grey picture is shown as it is, at 1:1, in grey.
        {"grey.png", {"-size", "100x80", "xc:#C8C8C8", "-colorspace", "Gray"},
         100, 80, 0, {{0, 0, 0xC8C8C8, "grey, top left"}, {99, 79, 0xC8C8C8, "grey, bottom right"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string file = folder / c.file;
        std::vector<std::string> make{"/usr/bin/convert"};
        make.insert(make.end(), c.make.begin(), c.make.end());
        make.push_back(file);
        ASSERT_TRUE(run_command(make, {}));

        XServer xvfb(640, 480);
        Observer x(xvfb);
        Session viewer(x, {example("viewer"), file}, file);
        ASSERT_NE(viewer.window, 0u) << viewer.program.standard_error();
        EXPECT_EQ(x.geometry(viewer.window).width, c.width);
        EXPECT_EQ(x.geometry(viewer.window).height, c.height);
        std::vector<uint32_t> shown;
        EXPECT_TRUE(eventually([&] {
            shown = x.pixels(viewer.window);
            return shown.size() == size_t{c.width} * c.height &&
                   near(viewer.pixel(shown, c.points[0].x, c.points[0].y), c.points[0].colour, c.tolerance);
        }, 10s));
        for (const Point& p : c.points) {
            EXPECT_TRUE(near(viewer.pixel(shown, p.x, p.y), p.colour, c.tolerance))
                << p.what << ": " << std::hex << viewer.pixel(shown, p.x, p.y);
        }
        ASSERT_TRUE(viewer.xdotool({"keydown", "Escape"}));
        EXPECT_TRUE(exited_cleanly(viewer.program.wait_for_exit())) << viewer.program.standard_error();
        viewer.xdotool({"keyup", "Escape"});
    }
}

TEST(Examples, ViewerFitsThePictureAgainWhenTheWindowIsResized) {
    Folder folder;
    ASSERT_FALSE(folder.path.empty());
    const std::string file = folder / "halves.png";
    ASSERT_TRUE(run_command({"/usr/bin/convert", "-size", "100x100", "xc:#FF0000", "-size", "100x100",
                             "xc:#0000FF", "+append", file}, {}));
    XServer xvfb(640, 480);
    Observer x(xvfb);
    Session viewer(x, {example("viewer"), file}, file);
    ASSERT_NE(viewer.window, 0u) << viewer.program.standard_error();
    ASSERT_EQ(x.geometry(viewer.window).width, 200u);

    // 300 x 300: the 2:1 picture becomes 300 x 150, centred on grey.
    ASSERT_TRUE(viewer.xdotool({"windowsize", std::to_string(viewer.window), "300", "300"}));
    viewer.width = 300;
    ASSERT_TRUE(eventually([&] {
        const std::vector<uint32_t> shown = x.pixels(viewer.window);
        return shown.size() == 300u * 300u && viewer.pixel(shown, 150, 10) == 0x303030;
    }, 10s));
    const std::vector<uint32_t> shown = x.pixels(viewer.window);
    const Point points[] = {
        {150, 10, 0x303030, "grey above the picture"},
        {150, 290, 0x303030, "grey below it"},
        {10, 150, 0xFF0000, "the red half"},
        {290, 150, 0x0000FF, "the blue half"},
        {10, 80, 0xFF0000, "the picture's top row"},
        {10, 70, 0x303030, "just above the picture"},
    };
    for (const Point& p : points) EXPECT_EQ(viewer.pixel(shown, p.x, p.y), p.colour) << p.what;
    x.request_close(viewer.window);
    EXPECT_TRUE(exited_cleanly(viewer.program.wait_for_exit())) << viewer.program.standard_error();
}

TEST(Examples, ViewerRefusesAMissingFileOrNoneWithAMessage) {
    XServer xvfb(640, 480);
    Observer x(xvfb);
    struct Case {
        std::vector<std::string> arguments;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {{"/nonexistent/picture.png"}, 1, "/nonexistent/picture.png"},
        {{}, 2, "usage: viewer FILE"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments{example("viewer")};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        ChildProcess viewer(arguments, {x.display_variable()});
        const std::optional<int> status = viewer.wait_for_exit();
        ASSERT_TRUE(status && WIFEXITED(*status)) << c.message;
        EXPECT_EQ(WEXITSTATUS(*status), c.status) << c.message;
        EXPECT_NE(viewer.standard_error().find(c.message), std::string::npos) << viewer.standard_error();
    }
}

TEST(Examples, TextShowsTheTextAndFigureItSavedUntilAKeyIsPressed) {
    Folder folder;
    ASSERT_FALSE(folder.path.empty());
    const std::string file = folder / "text.png";
    XServer xvfb(800, 600);
    Observer x(xvfb);
    Session text(x, {example("text"), file}, "Text");
    ASSERT_NE(text.window, 0u) << text.program.standard_error();
    EXPECT_EQ(x.geometry(text.window).width, 560u);
    EXPECT_EQ(x.geometry(text.window).height, 300u);
    // The file is written before the window opens; the window shows the
    // same pixels.
    const std::optional<Picture> saved = read_with_imagemagick(file);
    ASSERT_TRUE(saved) << "ImageMagick cannot read " << file;
    ASSERT_TRUE(text.pixel_becomes(0, 0, saved->at(0, 0)));
    ASSERT_TRUE(eventually([&] { return x.pixels(text.window) == saved->pixels; }, 10s));
    // Paper, the gold disc, and ink in each of the three lines of the paragraph.
    EXPECT_EQ(saved->at(2, 2), 0xFAF6ECu);
    EXPECT_EQ(saved->at(140, 268), 0xEBB41Eu);
    for (uint32_t line = 0; line < 3; ++line) {
        uint32_t dark = 0;
        for (uint32_t py = 60 + line * 19; py < 78 + line * 19; ++py) {
            for (uint32_t px = 20; px < 400; ++px) dark += (saved->at(px, py) & 0xFF) < 100;
        }
        EXPECT_GT(dark, 150u) << "line " << line;
    }
    // Anti-aliased edges: the circle's rim has shades between ink and paper.
    std::vector<uint32_t> shades;
    for (uint32_t px = 60; px < 90; ++px) shades.push_back(saved->at(px, 220));
    std::sort(shades.begin(), shades.end());
    EXPECT_GT(std::unique(shades.begin(), shades.end()) - shades.begin(), 4);

    ASSERT_TRUE(text.point_at(10, 10));
    ASSERT_TRUE(text.xdotool({"keydown", "Escape"}));
    EXPECT_TRUE(exited_cleanly(text.program.wait_for_exit())) << text.program.standard_error();
    text.xdotool({"keyup", "Escape"});
}
