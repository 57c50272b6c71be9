// Position, title, pointer, cursor and full screen of a display on a real X
// server, as other clients see them.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <sstream>

#include "tavik/display/display.h"
#include "tavik/display/native_display_p.h"
#include "support/x_server.h"

namespace tavik_test {
namespace {

using namespace tavik_library;
namespace x11 = tavik_library::platform::x11;

// Drives a display through its public calls and compares its own fields with what an observer
// reads back from the X server. The fixture selects the X11 backend before each test body, so it
// is in force when the first display is made. Each test then builds the server, the observer and
// its displays in that order; reverse destruction closes a display while its server still exists.
// Changes reach the observer with a delay, so most outside readings are retried, while fields that
// the call itself sets are checked at once.
class X11Geometry : public ::testing::Test {
protected:
    void SetUp() override { platform::select_backend(platform::Backend::x11); }
};

// Values run from 40 to 239, so no pixel is black and the picture stands out from a black
// backdrop. The index runs on through the three colour planes: at 64 x 48 they start at 0, 3072
// and 6144, giving 40, 112 and 184 for the first pixel.
Tavik<unsigned char> stripes(uint32_t w, uint32_t h) {
    Tavik<unsigned char> image(w, h, 1, 3);
    for (uint32_t i = 0; i < image.size(); ++i) image.data[i] = static_cast<unsigned char>(40 + i % 200);
    return image;
}

// "x:12 y:34 screen:0 window:567" from xdotool.
std::pair<int, int> xdotool_pointer() {
    std::istringstream words(output_of({"xdotool", "getmouselocation"}));
    // Stays in place when a label is absent from the output, and matches no position expected
    // here, so the comparison fails.
    std::pair<int, int> p{-9999, -9999};
    for (std::string word; words >> word;) {
        // Searching backwards from position 0 can match only at the start of the word, which makes
        // this a prefix test.
        if (word.rfind("x:", 0) == 0) p.first = std::stoi(word.substr(2));
        if (word.rfind("y:", 0) == 0) p.second = std::stoi(word.substr(2));
    }
    return p;
}

TEST_F(X11Geometry, MovePutsTheClientAreaWhereAsked) {
    XServer server;
    Observer observer;
    for (const bool closed : {false, true}) {
        SCOPED_TRACE(closed ? "closed" : "shown");
        TavikDisplay display(stripes(64, 48), "move", 0, 3, false, closed);
        const xcb_window_t id = x11::window_id(display);
        EXPECT_EQ(observer.mapped(id), !closed);
        // In the closed pass this call must also map the window and clear is_closed.
        display.move(100, 50);
        EXPECT_TRUE(eventually([&] { return observer.position(id) == std::pair{100, 50}; }));
        EXPECT_TRUE(observer.mapped(id));
        EXPECT_FALSE(display.is_closed);
        EXPECT_EQ(display.window_x, 100);
        EXPECT_EQ(display.window_y, 50);
        display.move(-10, 700);
        EXPECT_TRUE(eventually([&] { return observer.position(id) == std::pair{-10, 700}; }));
        // Moves made by the program are not flagged; is_moved stays false.
        EXPECT_FALSE(display.is_moved);
    }
}

TEST_F(X11Geometry, ResizeChangesTheClientAreaAndShowsTheScaledPicture) {
    XServer server;
    Observer observer;
    TavikDisplay display(stripes(64, 48), "resize");
    const xcb_window_t id = x11::window_id(display);
    // Negative sizes are percentages: 200% of 64 x 48 is 128 x 96.
    display.resize(-200, -200, true);
    EXPECT_TRUE(eventually([&] { return observer.size(id) == std::pair{128, 96}; }));
    EXPECT_FALSE(display.is_resized);
    // Copied only after the resize, when the buffer holds 128 * 96 pixels. The check is that the
    // screen matches the buffer, not how the scaling computed it.
    const std::vector<uint32_t> want(display.buffer, display.buffer + 128 * 96);
    EXPECT_TRUE(eventually([&] { return observer.pixels(id, 128, 96) == want; }));
}

TEST_F(X11Geometry, SetTitleNamesTheWindowForOtherClients) {
    XServer server;
    Observer observer;
    TavikDisplay display(stripes(32, 32), nullptr);
    const xcb_window_t id = x11::window_id(display);
    // A null title gives a name of one space.
    EXPECT_EQ(observer.name(id), " ");
    display.set_title("Score : %u/%u", 3u, 40u);
    EXPECT_TRUE(eventually([&] { return observer.name(id) == "Score : 3/40"; }));
    EXPECT_EQ(observer.text_property(id, "_NET_WM_NAME"), "Score : 3/40");
    // 8-bit captions are Latin-1; the window manager's name is UTF-8.
    display.set_title("caf\xe9");
    EXPECT_TRUE(eventually([&] { return observer.name(id) == "caf\xe9"; }));
    EXPECT_EQ(observer.text_property(id, "_NET_WM_NAME"), "caf\xc3\xa9");
}

TEST_F(X11Geometry, SetMouseMovesTheRealPointer) {
    XServer server;
    Observer observer;
    TavikDisplay display(stripes(256, 360), "pointer");
    display.move(300, 200);
    display.set_mouse(175, 180);
    EXPECT_EQ(display.mouse_x, 175);
    EXPECT_EQ(display.mouse_y, 180);
    // The window's origin plus the buffer position: 300 + 175 and 200 + 180.
    EXPECT_TRUE(eventually([&] { return xdotool_pointer() == std::pair{475, 380}; }));
    // The motion comes back as the same position in the buffer.
    EXPECT_TRUE(eventually([&] { return display.mouse_x == 175 && display.mouse_y == 180; }));

    // A negative coordinate is refused, and so is a call on a closed display. One final reading
    // covers both: the pointer must still be at (475, 380), not at (299, 210) or (310, 210).
    display.set_mouse(-1, 10);
    observer.request_close(x11::window_id(display));
    EXPECT_TRUE(eventually([&] { return display.is_closed.load(); }));
    display.set_mouse(10, 10);
    EXPECT_EQ(xdotool_pointer(), (std::pair{475, 380}));
}

TEST_F(X11Geometry, ExtremeCoordinatesAreClampedToWhatTheProtocolCarries) {
    XServer server(1280, 1024);
    Observer observer;
    TavikDisplay display(stripes(64, 48), "extremes");
    const xcb_window_t id = x11::window_id(display);
    // -32769 and 32768 lie one step outside the 16-bit range, so they must arrive as -32768 and
    // 32767.
    const int extremes[] = {INT_MIN, INT_MIN + 1, -32769, -1, 0, 1, 32768, INT_MAX - 1, INT_MAX};
    // Positions travel in 16 signed bits.
    const auto to_int16 = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -32768, 32767)); };
    for (const int x : extremes) {
        for (const int y : {INT_MIN, 0, INT_MAX}) {
            SCOPED_TRACE(testing::Message() << "move(" << x << ", " << y << ")");
            display.move(x, y);
            const std::pair<int, int> want{to_int16(x), to_int16(y)};
            EXPECT_TRUE(eventually([&] { return observer.position(id) == want; })) << observer.position(id).first;
            // Reads the position back, so the fields hold the clamped values and not the ones
            // asked for.
            display.update_window_position();
            EXPECT_EQ(display.window_x, want.first);
            EXPECT_EQ(display.window_y, want.second);
        }
    }
    // A known origin is needed to work out the pointer positions below.
    display.move(100, 50);
    for (const int x : extremes) {
        if (x < 0) continue;  // refused
        SCOPED_TRACE(testing::Message() << "set_mouse(" << x << ", " << x << ")");
        // Positions beyond the 64 x 48 window are accepted. The sums below use 64 bits because 100
        // + INT_MAX overflows an int: x = 1 gives (101, 51), x = 32768 gives the corner (1279,
        // 1023).
        display.set_mouse(x, x);
        // The server keeps the pointer on the screen.
        const std::pair<int, int> want{static_cast<int>(std::min<int64_t>(int64_t{100} + x, 1279)),
                                       static_cast<int>(std::min<int64_t>(int64_t{50} + x, 1023))};
        EXPECT_TRUE(eventually([&] { return xdotool_pointer() == want; }));
    }
}

TEST_F(X11Geometry, HideMouseHidesTheCursorOverTheWindowOnly) {
    XServer server;
    Observer observer;
    TavikDisplay display(stripes(100, 100), "cursor");
    display.move(200, 200);
    display.set_mouse(50, 50);
    // The pointer must be inside the window first, or the cursor readings would say nothing about
    // it.
    ASSERT_TRUE(eventually([&] { return observer.pointer() == std::pair{250, 250}; }));
    EXPECT_TRUE(observer.cursor_shows());
    display.hide_mouse();
    EXPECT_TRUE(eventually([&] { return !observer.cursor_shows(); }));
    // Elsewhere on the screen the cursor is still there.
    ASSERT_EQ(run({"xdotool", "mousemove", "20", "20"}), 0);
    EXPECT_TRUE(eventually([&] { return observer.cursor_shows(); }));
    ASSERT_EQ(run({"xdotool", "mousemove", "250", "250"}), 0);
    EXPECT_TRUE(eventually([&] { return !observer.cursor_shows(); }));
    display.show_mouse();
    EXPECT_TRUE(eventually([&] { return observer.cursor_shows(); }));
}

TEST_F(X11Geometry, FullScreenCoversTheScreen) {
    XServer server(640, 480);
    Observer observer;
    // Asked before any display exists, so the size cannot depend on an open window.
    EXPECT_EQ(TavikDisplay::screen_width(), 640u);
    EXPECT_EQ(TavikDisplay::screen_height(), 480u);
    struct Case {
        uint32_t width, height;
    };
    for (const Case& c : {Case{256, 360}, Case{640, 480}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const Tavik<unsigned char> image = stripes(c.width, c.height);
        TavikDisplay display(image, "full", 0, 3, true);
        // Only a picture smaller than the screen gets a backdrop; at 640 x 480 the pointer stays
        // null.
        EXPECT_EQ(display.background_window != nullptr, c.width != 640);
        // The picture in the middle, the backdrop's black around it.
        const int left = (640 - static_cast<int>(c.width)) / 2, top = (480 - static_cast<int>(c.height)) / 2;
        std::vector<uint32_t> want(640 * 480, 0);
        // Copies the buffer row by row into the screen-sized picture. For 256 x 360, left is 192
        // and top is 60, so buffer pixel 0 lands at 60 * 640 + 192 = 38592.
        for (uint32_t y = 0; y < c.height; ++y)
            for (uint32_t x = 0; x < c.width; ++x) want[(top + y) * 640 + left + x] = display.buffer[y * c.width + x];
        // Reading the root window captures picture and backdrop together, as they are stacked on
        // the screen.
        EXPECT_TRUE(eventually([&] { return observer.pixels(observer.root(), 640, 480) == want; }));
        EXPECT_EQ(observer.position(x11::window_id(display)), (std::pair{left, top}));
    }
}

}  // namespace
}  // namespace tavik_test
