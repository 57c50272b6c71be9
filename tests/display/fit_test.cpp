// Fitting the buffer to a window the user resized, on the headless screen
// (tests/display/x11_fit_test.cpp: on an X server): off, the window shows the buffer 1:1 as always; on, the
// largest picture with the buffer's shape, centred on black, in blocks for a
// whole factor and blended otherwise, with the pointer still in buffer
// pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "fit_pictures.h"
#include "headless_fixture.h"

namespace tavik_test {
namespace {

using Fit = HeadlessDisplay;

TEST_F(Fit, OffByDefaultTheResizedWindowShowsTheBufferAsBefore) {
    TavikDisplay display(fit_picture(), "fit");
    EXPECT_FALSE(display.fits_to_window());
    headless::HeadlessWindow& w = window(display);
    w.resize(30, 20);
    ASSERT_TRUE(display.is_resized);
    display.paint();
    EXPECT_EQ(w.presented_width(), 7u);
    EXPECT_EQ(w.presented_height(), 5u);
}

TEST_F(Fit, AWholeFactorShowsCentredBlocksAndThePointerStaysInBufferPixels) {
    TavikDisplay display(fit_picture(), "fit", 0, 3);
    display.set_fit_to_window(true);
    headless::HeadlessWindow& w = window(display);
    // 30 x 20: four times 7 x 5 is 28 x 20, as high as the window; centred.
    w.resize(30, 20);
    display.paint();
    ASSERT_EQ(w.presented_width(), 30u);
    ASSERT_EQ(w.presented_height(), 20u);
    EXPECT_EQ(w.pixels(), fitted_blocks(display, 30, 20, 4, 1, 0));
    // Window pixel (1 + 4 x 6 + 2, 4 x 4 + 1) lies in buffer pixel (6, 4);
    // the margins are outside the image.
    w.move_pointer(1 + 24 + 2, 16 + 1);
    EXPECT_EQ(display.mouse_x, 6);
    EXPECT_EQ(display.mouse_y, 4);
    for (const int32_t margin : {0, 29}) {
        w.move_pointer(margin, 10);
        EXPECT_EQ(display.mouse_x, -1);
        EXPECT_EQ(display.mouse_y, -1);
    }
    // A new image is fitted too; the buffer keeps its size.
    Tavik<unsigned char> other = fit_picture();
    other.fill(200);
    display.display(other);
    EXPECT_EQ(display.width, 7u);
    EXPECT_EQ(w.pixels(), fitted_blocks(display, 30, 20, 4, 1, 0));
    // resize() gives the window the buffer's size back: 1:1 again.
    display.resize(7, 5);
    display.paint();
    EXPECT_EQ(w.presented_width(), 7u);
    w.move_pointer(3, 2);
    EXPECT_EQ(display.mouse_x, 3);
}

TEST_F(Fit, AnyOtherFactorBlendsInsideThePictureAndLeavesBlackAround) {
    TavikDisplay display(fit_picture(), "fit", 0, 3);
    display.set_fit_to_window(true);
    headless::HeadlessWindow& w = window(display);
    w.resize(50, 13);  // 13 / 5 = 2.6: 18 x 13 (7 x 2.6 = 18.2), from x 16
    display.paint();
    ASSERT_EQ(w.presented_width(), 50u);
    const std::vector<uint32_t> shown = w.pixels();
    for (uint32_t y = 0; y < 13; ++y) {
        for (uint32_t x = 0; x < 50; ++x) {
            const uint32_t p = shown[y * 50 + x];
            if (x < 16 || x >= 34) {
                ASSERT_EQ(p, 0u) << x << ", " << y;
                continue;
            }
            // Every blended channel lies within the range of the buffer's.
            for (int shift = 0; shift <= 16; shift += 8) {
                uint32_t low = 255, high = 0;
                for (uint32_t i = 0; i < 35; ++i) {
                    low = std::min(low, (display.buffer[i] >> shift) & 255);
                    high = std::max(high, (display.buffer[i] >> shift) & 255);
                }
                ASSERT_GE((p >> shift) & 255, low) << x << ", " << y;
                ASSERT_LE((p >> shift) & 255, high) << x << ", " << y;
            }
        }
    }
    // The corners take the buffer's corners.
    EXPECT_EQ(shown[16], display.buffer[0]);
    EXPECT_EQ(shown[12 * 50 + 33], display.buffer[34]);
    // A window too large for a second buffer is shown as without fitting.
    w.resize(65535, 65535);
    display.paint();
    EXPECT_EQ(w.presented_width(), 7u);
    w.resize(50, 13);
    display.paint();
    EXPECT_EQ(w.presented_width(), 50u);
    // Turned off: the window shows the buffer 1:1 again.
    display.set_fit_to_window(false);
    EXPECT_EQ(w.presented_width(), 7u);
}

}  // namespace
}  // namespace tavik_test
