// Window size, position, title and full screen on the headless screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>

#include "headless_fixture.h"
#include "support/expect_message.h"

namespace tavik_test {
namespace {

using Geometry = HeadlessDisplay;
using platform::DisplayMode;

// A 256 x 360 picture whose pixels differ from their neighbours.
Tavik<unsigned char> picture() {
    Tavik<unsigned char> image(256, 360, 1, 3);
    // One row is 256 pixels, so i * 7 alone would repeat in each row, 256 * 7 being a multiple of
    // 256. Adding i / 256, the row's number, makes a pixel differ by 1 from the one below it and
    // by 7 from the one beside it.
    for (uint32_t i = 0; i < image.size(); ++i) image.data[i] = static_cast<unsigned char>(i * 7 + i / 256);
    return image;
}

TEST_F(Geometry, ResizeRejectsAZeroSizeAndChangesNothing) {
    TavikDisplay display(picture(), "t");
    const std::vector<uint32_t> before = buffer_of(display);
    struct Case {
        int w, h;
        const char* message;
    };
    // The message quotes the arguments as passed: the -5 stays -5 and is not turned into a
    // percentage first. One zero side is enough for the refusal, whatever the other side is.
    for (const Case& c : {Case{0, 10, "TavikDisplay::resize() : Specified window size (0,10) is not valid."},
                          Case{-5, 0, "TavikDisplay::resize() : Specified window size (-5,0) is not valid."}}) {
        EXPECT_TAVIK_THROW(display.resize(c.w, c.h), TavikArgumentException, c.message);
        EXPECT_EQ(display.width, 256u);
        EXPECT_EQ(display.height, 360u);
        EXPECT_EQ(window(display).client_width(), 256u);
    }
    EXPECT_EQ(buffer_of(display), before);

    // A window larger than the screen holds is refused before the window changes.
    EXPECT_THROW(display.resize(65536, 16384), TavikArgumentException);
    // The display's size, its record of the window's size and the window itself are checked apart,
    // so that a resize given up halfway would show.
    EXPECT_EQ(display.width, 256u);
    EXPECT_EQ(display.window_width, 256u);
    EXPECT_EQ(window(display).client_width(), 256u);
}

TEST_F(Geometry, ResizeByPercentKeepsThePictureScaled) {
    TavikDisplay display(picture(), "t");
    headless::HeadlessWindow& w = window(display);
    // A copy, since resize() replaces the picture the expected one is computed from.
    const std::vector<uint32_t> before = buffer_of(display);
    w.settle();  // the paint that showing the window asked for is done
    const uint32_t presents = w.present_count();
    // Negative sizes are percentages of the present size: 50% of 256 x 360 is 128 x 180.
    display.resize(-50, -50, true);
    EXPECT_EQ(display.width, 128u);
    EXPECT_EQ(display.height, 180u);
    EXPECT_EQ(display.bitmap_info.header.width, 128);
    // A negative height in a bitmap header means rows stored from top to bottom.
    EXPECT_EQ(display.bitmap_info.header.height, -180);
    EXPECT_EQ(display.window_width, 128u);
    EXPECT_EQ(display.window_height, 180u);
    EXPECT_FALSE(display.is_resized);
    EXPECT_EQ(w.client_width(), 128u);
    EXPECT_EQ(w.client_height(), 180u);
    std::vector<uint32_t> scaled(128 * 180);
    // The expected pixels come from the library's own scaler, run on the old buffer. This pins
    // down that resize() scales the whole picture in one step, not how good the scaling is.
    TavikDisplay::rescale_buffer(before.data(), 256, 360, scaled.data(), 128, 180);
    EXPECT_EQ(buffer_of(display), scaled);
    // Exactly one paint for the resize. The count is exact only because settle() let the opening
    // paint finish before `presents` was read.
    EXPECT_EQ(w.present_count(), presents + 1);
    EXPECT_EQ(w.pixels(), scaled);
}

TEST_F(Geometry, ResizeWithoutRedrawFillsGreyAndDoesNotPaint) {
    TavikDisplay display(ramp(50, 50, 1, 1), "t");
    headless::HeadlessWindow& w = window(display);
    w.settle();  // the paint that showing the window asked for is done
    const uint32_t presents = w.present_count();
    display.resize(-1, -1, false);  // 0.5 pixels become 1
    ASSERT_EQ(display.width, 1u);
    ASSERT_EQ(display.height, 1u);
    // The mask drops the top byte, so grey is required of the three colour channels and the fourth
    // is left open.
    EXPECT_EQ(display.buffer[0] & 0xFFFFFFu, 0x808080u);
    EXPECT_EQ(w.client_width(), 1u);
    EXPECT_EQ(w.present_count(), presents);
}

TEST_F(Geometry, ResizeToTheSizeItHasDoesNothing) {
    TavikDisplay display(picture(), "t");
    headless::HeadlessWindow& w = window(display);
    // The address, not the contents: an equal pointer afterwards shows that the pixels stayed in
    // the same memory.
    const uint32_t* buffer = display.buffer;
    w.settle();  // the paint that showing the window asked for is done
    const uint32_t presents = w.present_count();
    // Even with redraw asked for, an unchanged size must not cause a paint.
    display.resize(256, 360, true);
    EXPECT_EQ(display.buffer, buffer);
    EXPECT_EQ(w.present_count(), presents);
}

TEST_F(Geometry, ResizeUndoesAUserEnlargement) {
    TavikDisplay display(picture(), "t");
    headless::HeadlessWindow& w = window(display);
    // Stands for the user dragging the border: the window becomes 300 x 400 while the buffer stays
    // 256 x 360, and is_resized records the difference.
    w.resize(300, 400);
    ASSERT_TRUE(display.is_resized);
    ASSERT_EQ(display.window_width, 300u);
    const uint32_t* buffer = display.buffer;
    w.settle();  // the paint that showing the window asked for is done
    const uint32_t presents = w.present_count();
    // The size asked for is the one the buffer already has, yet this is not the do-nothing case of
    // the test above, because the window differs. The window shrinks back and is painted once, and
    // the buffer is kept.
    display.resize(static_cast<int>(display.width), static_cast<int>(display.height), true);
    EXPECT_EQ(w.client_width(), 256u);
    EXPECT_EQ(w.client_height(), 360u);
    EXPECT_EQ(display.window_width, 256u);
    EXPECT_EQ(display.window_height, 360u);
    EXPECT_FALSE(display.is_resized);
    EXPECT_EQ(display.buffer, buffer);
    EXPECT_EQ(w.present_count(), presents + 1);
}

TEST_F(Geometry, MovePlacesTheClientAreaAndShowsAClosedDisplay) {
    for (const bool closed : {false, true}) {
        SCOPED_TRACE(closed ? "closed" : "shown");
        // The last two arguments are full screen and closed; the second round starts with a window
        // that has not been shown.
        TavikDisplay display(picture(), "t", 0, 3, false, closed);
        headless::HeadlessWindow& w = window(display);
        display.is_moved = true;  // as after a user move: move() clears it
        w.settle();  // the paint that showing the window asked for is done
    const uint32_t presents = w.present_count();
        display.move(100, 50);
        // The position given to move() is that of the client area, not of the frame's outer
        // corner.
        EXPECT_EQ(w.client_x(), 100);
        EXPECT_EQ(w.client_y(), 50);
        EXPECT_EQ(display.window_x, 100);
        EXPECT_EQ(display.window_y, 50);
        EXPECT_FALSE(display.is_moved);
        EXPECT_FALSE(display.is_closed);
        EXPECT_TRUE(w.visible());
        // More paints than before are required, not an exact number, as the same check serves a
        // window already shown and one shown by the move.
        EXPECT_GT(w.present_count(), presents);
        EXPECT_EQ(w.pixels(), buffer_of(display));
    }
}

TEST_F(Geometry, UpdateWindowPositionReadsTheWindowBack) {
    TavikDisplay display(picture(), "t");
    headless::HeadlessWindow& w = window(display);
    // Overwritten so that the values compared below have to come from the window and not from what
    // the display remembered.
    display.window_x = 0;
    display.window_y = 0;
    display.update_window_position();
    EXPECT_EQ(display.window_x, w.client_x());
    EXPECT_EQ(display.window_y, w.client_y());
    w.close();
    display.update_window_position();
    // A closed window has no position; both coordinates become -1.
    EXPECT_EQ(display.window_x, -1);
    EXPECT_EQ(display.window_y, -1);
}

// The ends of int and their neighbours, where a sum with a window position
// or a frame offset leaves the range.
constexpr int extremes[] = {INT_MIN, INT_MIN + 1, INT_MIN + 8, -1, 0, 1, INT_MAX - 8, INT_MAX - 1, INT_MAX};

TEST_F(Geometry, ExtremeCoordinatesAreClampedWithoutOverflow) {
    TavikDisplay display(picture(), "t");
    headless::HeadlessWindow& w = window(display);
    // The frame's left and top offsets: the outer corner lies 8 and 31
    // pixels from the client area's, and must stay inside int.
    for (const int x : extremes) {
        for (const int y : extremes) {
            SCOPED_TRACE(testing::Message() << "move(" << x << ", " << y << ")");
            display.move(x, y);
            // INT_MIN becomes INT_MIN + 8 here and INT_MIN + 31 for y, so that the outer corner
            // lands on INT_MIN itself. INT_MIN + 8 passes unchanged as x but is still raised as y.
            // The upper end needs no clamp.
            EXPECT_EQ(w.client_x(), std::max<int64_t>(x, INT_MIN + 8));
            EXPECT_EQ(w.client_y(), std::max<int64_t>(y, INT_MIN + 31));
            display.update_window_position();
            EXPECT_EQ(display.window_x, w.client_x());
            EXPECT_EQ(display.window_y, w.client_y());
        }
    }
    // A known origin for the sums below: the pointer's screen position is the window's plus the
    // one given.
    display.move(100, 50);
    for (const int x : extremes) {
        SCOPED_TRACE(testing::Message() << "set_mouse(" << x << ", " << x << ")");
        display.set_mouse(x, x);
        if (x < 0) continue;  // refused
        EXPECT_EQ(display.mouse_x, x);
        // The sum is made in 64 bits so that the test does not overflow itself. For x = 1 the
        // pointer goes to (101, 51); for INT_MAX - 8 both sums leave the range and stop at
        // INT_MAX, while mouse_x keeps the value as given.
        EXPECT_EQ(headless::pointer_x(), std::min<int64_t>(int64_t{100} + x, INT_MAX));
        EXPECT_EQ(headless::pointer_y(), std::min<int64_t>(int64_t{50} + x, INT_MAX));
    }
    // Sizes: far beyond what the screen holds is refused, in either sign (a
    // negative size is a percentage), and nothing changes.
    for (const int size : extremes) {
        SCOPED_TRACE(testing::Message() << "resize(" << size << ", " << size << ")");
        if (size == 0) continue;
        const bool fits = size >= -1 && size <= 1;
        if (fits) {
            display.resize(size, size);
            // 1% of 256 is 2.56 and gives 2: the fraction is dropped, and a size below one pixel
            // is raised to 1, as in the test without redraw.
            EXPECT_EQ(display.width, size == -1 ? 2u : 1u);
            // Back to the full size, since the next percentage and the checks after a refusal both
            // count on 256 x 360.
            display.resize(256, 360);
            continue;
        }
        EXPECT_THROW(display.resize(size, size), TavikArgumentException);
        // One side out of range is enough to be refused.
        EXPECT_THROW(display.resize(size, 1), TavikArgumentException);
        EXPECT_EQ(display.width, 256u);
        EXPECT_EQ(w.client_width(), 256u);
    }
}

TEST_F(Geometry, SetTitleFormatsIntoAFixedAreaAndTruncates) {
    TavikDisplay display(picture(), "t");
    display.set_title("Score : %u/%u", 3u, 40u);
    EXPECT_STREQ(display.title, "Score : 3/40");
    EXPECT_EQ(window(display).caption(), "Score : 3/40");

    const std::string long_text(2000, 'x');
    struct Case {
        const char* format;
        const char* argument;
    };
    // The title holds 1023 characters and a terminator. The texts are 2000 characters, then 1501
    // (1499 spaces, y and the bar) of which the first 1023 spaces remain, then 2000 - 977 = 1023,
    // the longest that fits uncut.
    for (const Case& c : {Case{"%s", long_text.c_str()}, Case{"%1500s|", "y"}, Case{"%s", long_text.c_str() + 977}}) {
        SCOPED_TRACE(c.format);
        display.set_title(c.format, c.argument);
        std::string formatted(4096, '\0');
        // snprintf returns the full length, at most 2000 here, so the 4096 bytes hold the whole
        // text and the cut is made by substr() alone.
        formatted.resize(static_cast<size_t>(std::snprintf(formatted.data(), formatted.size(), c.format, c.argument)));
        const std::string want = formatted.substr(0, 1023);
        EXPECT_EQ(std::string(display.title), want);
        EXPECT_EQ(window(display).caption(), want);
    }
}

DisplayMode mode(uint32_t width, uint32_t height, uint32_t bits, uint32_t frequency = 60) {
    // The record's own size comes first and is never 0 in a filled mode; the tests below read a
    // saved_mode.size of 0 as no mode saved. Note that the depth precedes the width here, unlike
    // in the parameters.
    return DisplayMode{platform::display_mode_record_size, bits, width, height, frequency};
}

TEST_F(Geometry, FullScreenChoosesAModeInEnumerationOrder) {
    struct Case {
        const char* name;
        std::vector<DisplayMode> modes;
        uint32_t width, height;
        int chosen;  // index into modes, -1 for no switch
        // Expected where the screen is larger than the buffer in some direction, and absent where
        // the mode matches it exactly.
        bool backdrop;
    };
    // The modes are scanned in order and a later one replaces the choice if it is no larger and no
    // shallower. So 640 x 480 at 32 bits beats the same size at 8, but at 16 bits it does not
    // displace an earlier 800 x 600 at 32. Modes smaller than the buffer do not count: 320 x 200
    // cannot hold 512 x 384.
    const Case cases[] = {
        {"deepest of the smallest", {mode(640, 480, 8), mode(640, 480, 32), mode(800, 600, 32)}, 640, 480, 1, false},
        {"a later equal mode wins", {mode(640, 480, 32, 60), mode(640, 480, 32, 75)}, 640, 480, 1, false},
        {"a smaller, shallower mode met later loses",
         {mode(800, 600, 32), mode(640, 480, 16)}, 640, 480, 0, true},
        {"the buffer fits inside a larger mode", {mode(1024, 768, 32), mode(320, 200, 32)}, 512, 384, 0, true},
        {"no mode holds the buffer", {mode(640, 480, 32)}, 2000, 100, -1, true},
    };
    const DisplayMode desktop = mode(1920, 1080, 24);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Selected anew for each case: the last one expects no mode changes at all, although
        // earlier cases made some.
        headless::select();
        headless::set_modes(c.modes);
        headless::set_current_mode(desktop);
        {
            // Lives in a block of its own, so that its destruction comes before the checks that
            // the desktop is restored.
            TavikDisplay display;
            display.assign(c.width, c.height, "full", 0, 3, true, false);
            const DisplayMode now = headless::mode();
            if (c.chosen < 0) {
                EXPECT_EQ(display.saved_mode.size, 0u);
                EXPECT_EQ(headless::mode_changes(), 0u);
                EXPECT_EQ(now.width, desktop.width);
            } else {
                const DisplayMode& want = c.modes[static_cast<size_t>(c.chosen)];
                EXPECT_NE(display.saved_mode.size, 0u);
                EXPECT_EQ(display.saved_mode.width, desktop.width);
                EXPECT_EQ(now.width, want.width);
                EXPECT_EQ(now.height, want.height);
                EXPECT_EQ(now.bits_per_pixel, want.bits_per_pixel);
                EXPECT_EQ(now.frequency, want.frequency);
            }
            headless::HeadlessWindow* backdrop = headless::backdrop_of(display);
            ASSERT_EQ(backdrop != nullptr, c.backdrop);
            if (backdrop) {
                EXPECT_FALSE(backdrop->framed());
                EXPECT_TRUE(backdrop->visible());
                EXPECT_EQ(backdrop->caption(), " ");
                EXPECT_EQ(backdrop->client_x(), 0);
                EXPECT_EQ(backdrop->client_width(), TavikDisplay::screen_width());
                EXPECT_EQ(backdrop->client_height(), TavikDisplay::screen_height());
            }
            // The display window: borderless, centred on the screen.
            headless::HeadlessWindow& w = window(display);
            EXPECT_FALSE(w.framed());
            // The casts keep the difference signed: a buffer 2000 wide on the 1920 wide desktop
            // starts at (1920 - 2000) / 2 = -40, where unsigned arithmetic would wrap. A 512 wide
            // one in the 1024 wide mode starts at 256.
            EXPECT_EQ(w.client_x(), (static_cast<int>(now.width) - static_cast<int>(c.width)) / 2);
            EXPECT_EQ(w.client_y(), (static_cast<int>(now.height) - static_cast<int>(c.height)) / 2);
            // Opening in full screen leaves the display's own position at 0, although the window
            // is centred; a later move() or resize() fills it in.
            EXPECT_EQ(display.window_x, 0);
            EXPECT_EQ(display.window_y, 0);
        }
        // Reset puts the desktop's mode back and takes the backdrop away.
        EXPECT_EQ(headless::mode().width, desktop.width);
        EXPECT_EQ(headless::mode().bits_per_pixel, desktop.bits_per_pixel);
        // Counts the display's window and the backdrop together: both must be gone.
        EXPECT_EQ(headless::window_count(), 0u);
    }
}

TEST_F(Geometry, ClosedFullScreenSwitchesWhenFirstShown) {
    headless::set_modes({mode(800, 600, 32)});
    headless::set_current_mode(mode(1920, 1080, 32));
    // Full screen and closed: the mode stays as it is and no backdrop exists until move() shows
    // the window.
    TavikDisplay display(picture(), "t", 0, 3, true, true);
    EXPECT_EQ(display.saved_mode.size, 0u);
    EXPECT_EQ(headless::mode_changes(), 0u);
    EXPECT_EQ(headless::backdrop_of(display), nullptr);

    // The centre of the new mode: (800 - 256) / 2 = 272 and (600 - 360) / 2 = 120.
    display.move(272, 120);
    EXPECT_EQ(headless::mode().width, 800u);
    ASSERT_NE(headless::backdrop_of(display), nullptr);
    headless::HeadlessWindow& w = window(display);
    EXPECT_TRUE(w.visible());
    EXPECT_EQ(w.client_x(), 272);  // no frame to step over
    EXPECT_EQ(w.client_y(), 120);
    EXPECT_EQ(display.window_x, 272);
    // The display lies in front of its backdrop: the pointer over it is its own.
    display.set_mouse(5, 6);
    EXPECT_EQ(display.mouse_x, 5);
    w.settle();
    // The window's 272 plus the 5 given to set_mouse().
    EXPECT_EQ(headless::pointer_x(), 277);
    EXPECT_EQ(headless::backdrop_of(display)->client_x(), 0);
}

TEST_F(Geometry, FullScreenClosedAndShownAgainStillRestoresTheDesktopMode) {
    headless::set_modes({mode(640, 480, 32), mode(1920, 1080, 32)});
    headless::set_current_mode(mode(1920, 1080, 32));
    {
        TavikDisplay display;
        display.assign(640, 480, "t", 0, 3, true, false);
        ASSERT_EQ(headless::mode().width, 640u);
        window(display).close();
        // Shows the window again while the screen is already in the 640 x 480 mode. Were the
        // current mode saved afresh here, the end of the block would restore 640 instead of the
        // desktop's 1920.
        display.move(0, 0);
        EXPECT_EQ(headless::mode().width, 640u);
        EXPECT_TRUE(window(display).visible());
    }
    EXPECT_EQ(headless::mode().width, 1920u);
}

TEST_F(Geometry, ResizeInFullScreenRecentres) {
    headless::set_modes({mode(640, 480, 32)});
    TavikDisplay display;
    display.assign(640, 480, "t", 0, 3, true, false);
    display.resize(320, 240, false);
    // (640 - 320) / 2 = 160 and (480 - 240) / 2 = 120; unlike on opening, the display's window_x
    // and window_y follow.
    EXPECT_EQ(window(display).client_x(), 160);
    EXPECT_EQ(window(display).client_y(), 120);
    EXPECT_EQ(display.window_x, 160);
    EXPECT_EQ(display.window_y, 120);
    // Larger than the screen: it overhangs both sides evenly.
    display.resize(800, 600, false);
    // (640 - 800) / 2 = -80 and (480 - 600) / 2 = -60.
    EXPECT_EQ(window(display).client_x(), -80);
    EXPECT_EQ(window(display).client_y(), -60);
}

TEST_F(Geometry, ScreenSizeIsTheCurrentModes) {
    headless::select(1366, 768);
    // Asked of the class, with no display open.
    EXPECT_EQ(TavikDisplay::screen_width(), 1366u);
    EXPECT_EQ(TavikDisplay::screen_height(), 768u);
}

}  // namespace
}  // namespace tavik_test
