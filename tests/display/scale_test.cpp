// The display scale on the headless screen: blocks of window pixels, and
// sizes and coordinates kept in buffer pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tavik/display/platform/screen_scale_p.h"
#include "headless_fixture.h"
#include "support/expect_message.h"

namespace tavik_test {
namespace {

using Scale = HeadlessDisplay;
using platform::DisplayMode;

// A 7 x 5 picture whose pixels all differ: blocks that mix up neighbours show.
Tavik<unsigned char> picture() {
    Tavik<unsigned char> image(7, 5, 1, 3);
    // The 105 bytes all differ: i * 7 runs up to 728 and the cast wraps it modulo 256, but 7 is
    // odd, so no value comes back within 256 steps.
    for (uint32_t i = 0; i < image.size(); ++i) image.data[i] = static_cast<unsigned char>(i * 7);
    return image;
}

// Every window pixel shows the buffer pixel its block stands for.
void expect_blocks(headless::HeadlessWindow& window, const TavikDisplay& display, uint32_t scale) {
    // Both sizes are asserted before the loops because they bound the index into shown. A failed
    // ASSERT leaves only this function; the calling test goes on.
    ASSERT_EQ(window.presented_width(), display.width * scale);
    ASSERT_EQ(window.presented_height(), display.height * scale);
    const std::vector<uint32_t> shown = window.pixels();
    // Counted rather than expected pixel by pixel, so that a wrong scale gives one failure with a
    // total.
    uint32_t wrong = 0;
    for (uint32_t y = 0; y < display.height * scale; ++y) {
        for (uint32_t x = 0; x < display.width * scale; ++x) {
            // Integer division finds the block. With scale 3 and a width of 7, window pixel (11,
            // 14) belongs to buffer pixel (3, 4), which is entry 4 * 7 + 3 = 31.
            const uint32_t expected = display.buffer[(y / scale) * display.width + x / scale];
            if (shown[y * display.width * scale + x] != expected) ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0u) << "window pixels that differ from their block's buffer pixel";
}

TEST_F(Scale, EachBufferPixelIsShownAsABlock) {
    for (uint32_t scale : {2u, 3u}) {
        SCOPED_TRACE("scale " + std::to_string(scale));
        // Set on an open window, which grows, and before a window is opened.
        TavikDisplay open(picture(), "t");
        // Taken while the scale is still 1, as the reference for both displays: scaling must leave
        // the buffer itself untouched.
        const std::vector<uint32_t> unscaled = buffer_of(open);
        open.set_scale(scale);
        TavikDisplay before;
        // No window exists yet, so the scale has to be kept until assign() opens one.
        before.set_scale(scale);
        before.assign(7, 5, "t");
        before.display(picture());
        for (TavikDisplay* display : {&open, &before}) {
            headless::HeadlessWindow& w = window(*display);
            w.settle();
            EXPECT_EQ(display->scale(), scale);
            // The public sizes stay 7 x 5 at any scale. Only the client area grows, to 21 x 15 at
            // scale 3.
            EXPECT_EQ(display->width, 7u);
            EXPECT_EQ(display->height, 5u);
            EXPECT_EQ(display->window_width, 7u);
            EXPECT_EQ(display->window_height, 5u);
            // Growth that set_scale() itself causes must not look like a user's resize.
            EXPECT_FALSE(display->is_resized);
            EXPECT_EQ(w.client_width(), 7 * scale);
            EXPECT_EQ(w.client_height(), 5 * scale);
            EXPECT_EQ(buffer_of(*display), unscaled);
            expect_blocks(w, *display, scale);
        }
        // Back to 1: one pixel per pixel again.
        open.set_scale(1);
        EXPECT_EQ(window(open).client_width(), 7u);
        EXPECT_EQ(window(open).pixels(), unscaled);
    }
}

TEST_F(Scale, TheScaleOutlivesResetAndAssign) {
    TavikDisplay display(picture(), "t");
    display.set_scale(3);
    display.reset();
    display.assign(4, 2, "t", 0, 3);
    display.display(picture().get_crop(0, 0, 3, 1));
    EXPECT_EQ(display.scale(), 3u);
    // 4 buffer pixels at scale 3. A scale lost on the way would give 4.
    EXPECT_EQ(window(display).client_width(), 12u);
    expect_blocks(window(display), display, 3);
}

TEST_F(Scale, ScalesOutsideOneToEightAreRefused) {
    TavikDisplay display(picture(), "t");
    // Starts from 2, not from the default 1, so a refused call that fell back to the default would
    // be noticed below.
    display.set_scale(2);
    // The neighbours of the valid range, and a value above INT32_MAX: read as a signed number it
    // would be negative, and the message would print it wrongly.
    for (uint32_t bad : {0u, 9u, 4000000000u}) {
        const std::string message =
            "TavikDisplay::set_scale() : Specified scale " + std::to_string(bad) + " is not valid (1 to 8).";
        EXPECT_TAVIK_THROW(display.set_scale(bad), TavikArgumentException, message);
    }
    EXPECT_EQ(display.scale(), 2u);
    EXPECT_EQ(window(display).client_width(), 14u);
    // A window wider than the screen holds is refused, and changes nothing.
    TavikDisplay wide;
    // Opens at scale 1; at scale 8 it would need 240000 x 4800 window pixels.
    wide.assign(30000, 600, "t", 0, 0);
    EXPECT_THROW(wide.set_scale(8), TavikArgumentException);
    EXPECT_EQ(wide.scale(), 1u);
}

TEST_F(Scale, PointerPositionsAreMappedBackToBufferPixels) {
    TavikDisplay display(picture(), "t");
    display.set_scale(3);
    headless::HeadlessWindow& w = window(display);
    struct Case {
        int32_t x, y;                // window pixels
        int32_t mouse_x, mouse_y;    // buffer pixels
    };
    // The cases sit on block edges: 2 is the last window pixel of block 0 and 3 the first of block
    // 1. (20, 14) is the last pixel of the 21 x 15 window. One coordinate outside turns both into
    // -1.
    for (const Case& c : {Case{0, 0, 0, 0}, Case{2, 2, 0, 0}, Case{3, 5, 1, 1}, Case{11, 14, 3, 4},
                          Case{20, 14, 6, 4}, Case{21, 0, -1, -1}, Case{0, 15, -1, -1}}) {
        w.move_pointer(c.x, c.y);
        EXPECT_EQ(display.mouse_x, c.mouse_x) << "window pixel " << c.x << ", " << c.y;
        EXPECT_EQ(display.mouse_y, c.mouse_y) << "window pixel " << c.x << ", " << c.y;
        // The input queue counts the same pixels.
        const std::optional<TavikInputEvent> queued = display.next_input();
        // Each pass takes one event out of the queue, so a move that queued more than one would
        // make the next pass read a stale position.
        ASSERT_TRUE(queued && queued->kind == TavikInputKind::pointer_move);
        EXPECT_EQ(queued->x, c.mouse_x);
        EXPECT_EQ(queued->y, c.mouse_y);
    }
}

TEST_F(Scale, SetMouseMovesThePointerToTheMiddleOfTheBlock) {
    TavikDisplay display(picture(), "t");
    display.set_scale(3);
    // Gives the client area a known origin. Window positions are screen pixels and are not
    // multiplied by the scale.
    display.move(100, 50);
    headless::HeadlessWindow& w = window(display);
    display.set_mouse(2, 4);
    w.settle();
    // Block 2 starts at 6 and its middle is one further, so x is 107; likewise y is 63. Mapped
    // back, 7 / 3 and 13 / 3 give 2 and 4 again.
    EXPECT_EQ(headless::pointer_x(), 100 + 2 * 3 + 1);
    EXPECT_EQ(headless::pointer_y(), 50 + 4 * 3 + 1);
    EXPECT_EQ(display.mouse_x, 2);
    EXPECT_EQ(display.mouse_y, 4);
}

TEST_F(Scale, ResizesCountBufferPixels) {
    TavikDisplay display(picture(), "t");
    const std::vector<uint32_t> unscaled = buffer_of(display);
    display.set_scale(2);
    headless::HeadlessWindow& w = window(display);

    // The program's resize: a buffer of 9 x 6, a window of 18 x 12.
    display.resize(9, 6, true);
    EXPECT_EQ(display.width, 9u);
    EXPECT_EQ(display.height, 6u);
    EXPECT_EQ(display.window_width, 9u);
    EXPECT_EQ(display.window_height, 6u);
    EXPECT_EQ(w.client_width(), 18u);
    EXPECT_EQ(w.client_height(), 12u);
    // The picture is stretched from 7 x 5 to 9 x 6 in buffer pixels, and the blocks are made from
    // that result.
    std::vector<uint32_t> expected(9 * 6);
    TavikDisplay::rescale_buffer(unscaled.data(), 7, 5, expected.data(), 9, 6);
    EXPECT_EQ(buffer_of(display), expected);
    expect_blocks(w, display, 2);

    // A user's resize is reported in whole buffer pixels, in the fields and
    // in the input queue.
    while (display.next_input()) {
    }
    // 25 x 17 holds 12 x 8 whole blocks; the odd window pixel each way is dropped. The queue was
    // emptied first, so the next event is this resize's.
    w.resize(25, 17);
    EXPECT_TRUE(display.is_resized);
    EXPECT_EQ(display.window_width, 12u);
    EXPECT_EQ(display.window_height, 8u);
    EXPECT_EQ(display.mouse_x, -1);
    const std::optional<TavikInputEvent> queued = display.next_input();
    ASSERT_TRUE(queued && queued->kind == TavikInputKind::resize);
    EXPECT_EQ(queued->width, 12u);
    EXPECT_EQ(queued->height, 8u);

    // One between two sizes of whole pixels is recorded, and undone, too.
    display.resize(9, 6, true);
    // 19 / 2 is 9, the width the buffer already has, so comparing buffer pixels alone would miss
    // this resize.
    w.resize(19, 12);
    EXPECT_TRUE(display.is_resized);
    EXPECT_EQ(display.window_width, 9u);
    // Asks for the size the fields already report, yet must still bring the window from 19 back to
    // 18.
    display.resize(static_cast<int>(display.width), static_cast<int>(display.height), true);
    EXPECT_FALSE(display.is_resized);
    EXPECT_EQ(w.client_width(), 18u);
    EXPECT_EQ(w.client_height(), 12u);

    // Given back its own size, the window records nothing.
    w.resize(18, 12);
    EXPECT_FALSE(display.is_resized);
}

TEST_F(Scale, FullScreenPicksAModeThatHoldsTheScaledWindow) {
    // The window needs 800 x 600. 640 x 480 would hold only the unscaled 400 x 300, and 1280 x
    // 1024 is larger than needed, so 1024 x 768 is the one right choice.
    headless::set_modes({DisplayMode{platform::display_mode_record_size, 32, 640, 480, 60},
                         DisplayMode{platform::display_mode_record_size, 32, 1024, 768, 60},
                         DisplayMode{platform::display_mode_record_size, 32, 1280, 1024, 60}});
    TavikDisplay display;
    // Set before assign(), which picks the mode as it opens the window.
    display.set_scale(2);
    display.assign(400, 300, "t", 0, 3, true);
    EXPECT_EQ(headless::mode().width, 1024u);
    EXPECT_EQ(headless::mode().height, 768u);
    headless::HeadlessWindow& w = window(display);
    EXPECT_EQ(w.client_width(), 800u);
    // The window is centred in the mode, at (112, 84).
    EXPECT_EQ(w.client_x(), (1024 - 800) / 2);
    EXPECT_EQ(w.client_y(), (768 - 600) / 2);
}

TEST(ScreenScale, DensitiesBecomeWholeScales) {
    struct Case {
        double dpi;
        uint32_t scale;
    };
    // The scale is the density over 96, rounded with halves going down: 144 is 1.5 and gives 1,
    // 145 gives 2, 240 is 2.5 and gives 2. Densities that are zero, negative, NaN or infinite give
    // 1, while a finite 5000 is capped at 8.
    for (const Case& c : {Case{96, 1}, Case{100, 1}, Case{144, 1}, Case{145, 2}, Case{192, 2}, Case{240, 2},
                          Case{241, 3}, Case{288, 3}, Case{40, 1}, Case{0, 1}, Case{-96, 1}, Case{std::nan(""), 1},
                          Case{INFINITY, 1}, Case{5000, 8}}) {
        EXPECT_EQ(platform::scale_for_dpi(c.dpi), c.scale) << c.dpi << " dots per inch";
    }
}

TEST_F(Scale, TheSuggestedScaleIsTheScreensBetweenOneAndEight) {
    EXPECT_EQ(TavikDisplay::suggested_scale(), 1u);
    struct Case {
        uint32_t set, reported;
    };
    // 0 is raised to 1 and 12 lowered to 8, so the result is always one that set_scale() accepts.
    for (const Case& c : {Case{2, 2}, Case{3, 3}, Case{0, 1}, Case{12, 8}}) {
        headless::set_suggested_scale(c.set);
        EXPECT_EQ(TavikDisplay::suggested_scale(), c.reported) << "set " << c.set;
    }
    // Selecting the headless screen again drops the 12 set last.
    headless::select();
    EXPECT_EQ(TavikDisplay::suggested_scale(), 1u);
}

}  // namespace
}  // namespace tavik_test
