// Opening, reassigning and resetting displays on the headless screen.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "headless_fixture.h"
#include "support/expect_message.h"

namespace tavik_test {
namespace {

using Lifecycle = HeadlessDisplay;

// Each case zeroes one dimension of a view whose buffer is real, so a single zero is enough to
// count as empty even with data present. The window count is compared around each attempt to show
// that the throw came before a window was opened.
TEST_F(Lifecycle, EmptyImageThrowsAndOpensNothing) {
    Tavik<unsigned char> image(4, 3, 2, 1);
    struct Case {
        uint32_t width, height, depth, channels;
    };
    for (const Case& c : {Case{0, 3, 1, 1}, Case{4, 0, 1, 1}, Case{4, 3, 0, 1}, Case{4, 3, 1, 0}}) {
        Tavik<unsigned char> view(image.data, 4, 3, 2, 1);
        // The sizes are overwritten after construction, which keeps the data pointer set while a
        // dimension is 0. The message must then print that pointer.
        view.width = c.width;
        view.height = c.height;
        view.depth = c.depth;
        view.channels = c.channels;
        const uint32_t windows = headless::window_count();
        char expected[256];
        std::snprintf(expected, sizeof expected,
                      "TavikDisplay::TavikDisplay() : Specified input image (%u,%u,%u,%u,%s) is empty.", c.width,
                      c.height, c.depth, c.channels, pointer_text(image.data).c_str());
        EXPECT_TAVIK_THROW(TavikDisplay display(view, "x"), TavikArgumentException, expected);
        EXPECT_EQ(headless::window_count(), windows);
        view.data = nullptr;  // a view never frees
    }
    // The other way to be empty: no buffer at all, with every dimension 0 and a null pointer in
    // the message.
    Tavik<unsigned char> no_buffer;
    EXPECT_TAVIK_THROW(TavikDisplay display(no_buffer, "x"), TavikArgumentException,
                       "TavikDisplay::TavikDisplay() : Specified input image (0,0,0,0," + pointer_text(nullptr) +
                           ") is empty.");
}

TEST_F(Lifecycle, ConstructionOpensAWindowShowingTheImage) {
    const Tavik<unsigned char> image = ramp(6, 4, 1, 3);
    TavikDisplay display(image, "Tavik Kolvex");
    headless::HeadlessWindow& w = window(display);
    EXPECT_EQ(display.width, 6u);
    EXPECT_EQ(display.height, 4u);
    EXPECT_FALSE(display.is_closed);
    EXPECT_TRUE(display.thread.joinable());
    EXPECT_STREQ(display.title, "Tavik Kolvex");
    EXPECT_EQ(w.caption(), "Tavik Kolvex");
    EXPECT_TRUE(w.visible());
    EXPECT_TRUE(w.framed());
    EXPECT_TRUE(w.focused());
    EXPECT_EQ(w.client_width(), 6u);
    EXPECT_EQ(w.client_height(), 4u);
    // The client area's corner, read back through the frame offsets.
    EXPECT_EQ(display.window_x, w.client_x());
    EXPECT_EQ(display.window_y, w.client_y());
    EXPECT_EQ(display.window_width, 6u);
    EXPECT_EQ(display.window_height, 4u);
    // An open display reports -1 while the pointer is outside its window.
    EXPECT_EQ(display.mouse_x, -1);
    EXPECT_EQ(display.mouse_y, -1);
    EXPECT_EQ(display.bitmap_info.header.size, 40u);
    EXPECT_EQ(display.bitmap_info.header.width, 6);
    // Negative because the rows are stored top to bottom; in this header format a positive height
    // means bottom-up.
    EXPECT_EQ(display.bitmap_info.header.height, -4);
    EXPECT_EQ(display.bitmap_info.header.bit_count, 32);
    EXPECT_EQ(w.pixels(), buffer_of(display));
    // Channels are stored one after another, 6 * 4 = 24 elements each, and every element equals
    // its offset. Pixel 7 therefore has red 7, green 31 and blue 55, packed as 0x071F37.
    EXPECT_EQ(w.pixels()[7], (7u << 16) | ((7u + 24) << 8) | (7u + 48));
}

TEST_F(Lifecycle, VolumeShowsItsThreeCentreSlices) {
    const Tavik<unsigned char> volume = ramp(10, 8, 4, 3);
    TavikDisplay display(volume, nullptr);
    // The depth of 4 is added to both sides: 10 + 4 wide and 8 + 4 high. Columns 10 to 13 hold the
    // ZY slice and rows 8 to 11 the XZ slice.
    ASSERT_EQ(display.width, 14u);
    ASSERT_EQ(display.height, 12u);
    const auto at = [&](uint32_t x, uint32_t y, uint32_t z, uint32_t c) {
        return uint32_t{volume.data[volume.offset(x, y, z, c)]};
    };
    const auto rgb = [&](uint32_t x, uint32_t y, uint32_t z) { return at(x, y, z, 0) << 16 | at(x, y, z, 1) << 8 | at(x, y, z, 2); };
    EXPECT_EQ(display.buffer[3 + 14 * 5], rgb(3, 5, 2));        // XY slice at z 2
    EXPECT_EQ(display.buffer[(10 + 1) + 14 * 6], rgb(5, 6, 1)); // ZY slice at x 5
    EXPECT_EQ(display.buffer[7 + 14 * (8 + 3)], rgb(7, 4, 3));  // XZ slice at y 4
    // The bottom right corner belongs to no slice. It is filled with the volume's first element,
    // and the multiplication repeats that one byte in red, green and blue.
    EXPECT_EQ(display.buffer[13 + 14 * 11], uint32_t{volume.data[0]} * 0x010101u);
    // A null title is accepted and shown as a single space.
    EXPECT_EQ(window(display).caption(), " ");
}

TEST_F(Lifecycle, AssignMasksItsLevelsAndStartsFresh) {
    TavikDisplay display;
    EXPECT_TRUE(display.is_closed);
    EXPECT_EQ(display.mouse_x, 0);
    // Only the low two bits of each level are kept: 6 (binary 110) becomes 2, and 7 (111) becomes
    // 3.
    display.assign(5, 5, "a", 6, 7);
    EXPECT_EQ(display.normalization, 2u);
    EXPECT_EQ(display.events, 3u);
    EXPECT_EQ(display.mouse_x, -1);
    EXPECT_EQ(display.mouse_y, -1);
    EXPECT_EQ(display.frame_timer, 0u);
    EXPECT_TRUE(display.cursor_visible);
    // Leaves a key recorded as held, so the check after the next assign can show that input state
    // does not carry over.
    window(display).press_key(27);
    EXPECT_EQ(display.key, 27u);

    // A second assign replaces the window and may pass the display's own title.
    const uint32_t windows = headless::window_count();
    // The title passed in is the display's own buffer, so assign() has to copy it before releasing
    // the old one.
    display.assign(3, 2, display.title, 0, 3);
    EXPECT_STREQ(display.title, "a");
    EXPECT_EQ(window(display).caption(), "a");
    // An unchanged count means the old window went away as the new one came.
    EXPECT_EQ(headless::window_count(), windows);
    EXPECT_EQ(window(display).client_width(), 3u);
    EXPECT_EQ(display.key, 0u);
    EXPECT_EQ(display.width, 3u);
    // A display assigned at size 0 still owns a window and a thread, and a
    // new assign must end them rather than leave them running.
    display.assign(0, 0, "empty", 0, 3);
    EXPECT_EQ(headless::window_count(), windows);
    display.assign(3, 2, "again", 0, 3);
    EXPECT_EQ(headless::window_count(), windows);
    EXPECT_EQ(window(display).caption(), "again");

    display.reset();
    EXPECT_EQ(headless::window_count(), windows - 1);
    EXPECT_FALSE(display.thread.joinable());
    EXPECT_EQ(display.title, nullptr);
    EXPECT_EQ(display.buffer, nullptr);
    EXPECT_EQ(display.width, 0u);
    EXPECT_EQ(display.normalization, 0u);
    EXPECT_EQ(display.events, 0u);
    EXPECT_TRUE(display.is_closed);
    // Back to 0 as in a display never assigned, not to the -1 of an open one.
    EXPECT_EQ(display.mouse_x, 0);
    EXPECT_EQ(display.mouse_y, 0);
    EXPECT_EQ(display.window_width, 0u);
    EXPECT_EQ(display.key_history[1], 0u);
}

TEST_F(Lifecycle, AWindowLargerThanTheScreenHoldsOpensNothing) {
    // 65536 x 16384 pixels: past the in-memory screen's sides and pixels.
    TavikDisplay display;
    EXPECT_TAVIK_THROW(display.assign(65536, 16384, "huge"), TavikArgumentException,
                       "TavikDisplay::assign() : Specified window size (65536,16384) at scale 1 is larger than the "
                       "window system holds (32767 pixels per side, 67108864 in all).");
    // An absolute count, so it holds only while no other display is open in the process.
    EXPECT_EQ(headless::window_count(), 0u);
    // The size is rejected before any member is changed, so the display is still as it was
    // constructed.
    EXPECT_EQ(display.width, 0u);
    EXPECT_EQ(display.buffer, nullptr);
    EXPECT_EQ(display.title, nullptr);
}

TEST_F(Lifecycle, ClosedAtAssignIsHiddenYetFocused) {
    TavikDisplay display;
    // The last argument opens the display closed: the window exists and has focus, but it is not
    // shown and its position fields stay 0.
    display.assign(8, 8, "hidden", 0, 3, false, true);
    headless::HeadlessWindow& w = window(display);
    EXPECT_TRUE(display.is_closed);
    EXPECT_FALSE(w.visible());
    EXPECT_TRUE(w.focused());
    EXPECT_EQ(display.window_x, 0);
    EXPECT_EQ(display.window_y, 0);
    // Taken first because the window may already have been presented to; only a change caused by
    // paint() matters.
    const uint32_t presents = w.present_count();
    display.paint();
    EXPECT_EQ(w.present_count(), presents);
}

TEST_F(Lifecycle, WithoutEventsThereIsNoThreadAndNothingIsRecorded) {
    TavikDisplay display;
    display.assign(4, 4, "quiet", 0, 0);
    EXPECT_FALSE(display.thread.joinable());
    headless::HeadlessWindow& w = window(display);
    // With events at 0 none of these three inputs reaches the fields: the key stays 0, the pointer
    // stays at -1, and even the close request leaves the display open.
    w.press_key(27);
    w.move_pointer(1, 1);
    w.close();
    EXPECT_EQ(display.key, 0u);
    EXPECT_EQ(display.mouse_x, -1);
    EXPECT_FALSE(display.is_closed);
    EXPECT_FALSE(display.has_event);
    // Rendering and painting still work, without a mutex to take.
    Tavik<unsigned char> grey(4, 4, 1, 1, 9);
    display.display(grey);
    // One grey channel is copied into all three colour bytes, so the value 9 gives 0x090909 in
    // each of the 4 * 4 pixels.
    EXPECT_EQ(w.pixels(), std::vector<uint32_t>(16, 0x090909u));
    // With no window thread nothing could ever wake a waiter, so wait() must return at once and
    // leave has_event false.
    EXPECT_EQ(display.wait().has_event, false);
}

}  // namespace
}  // namespace tavik_test
