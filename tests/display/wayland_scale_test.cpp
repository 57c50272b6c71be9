// The display scale on a real Wayland compositor (weston): the scale its
// outputs suggest, the blocks the compositor shows, on an output of scale 1
// and on one of scale 2, where the compositor itself adds nothing, and real
// pointer motion counted in buffer pixels.
#include <gtest/gtest.h>

#include <string>

#include "tavik/display/display.h"
#include "tavik/display/native_display_p.h"
#include "support/weston.h"
#include "window_pattern.h"

namespace tavik_test {
namespace {

using namespace tavik_library;
namespace wayland = tavik_library::platform::wayland;

class WaylandScale : public ::testing::Test {
protected:
    void SetUp() override { platform::select_backend(platform::Backend::wayland); }
};

TEST_F(WaylandScale, TheOutputSuggestsItsScaleAndTheWindowShowsBlocks) {
    struct Case {
        int32_t output_scale;
        uint32_t display_scale;
    };
    for (const Case& c : {Case{1, 3}, Case{2, 2}}) {
        SCOPED_TRACE("output scale " + std::to_string(c.output_scale) + ", display scale " +
                     std::to_string(c.display_scale));
        Weston weston({.scale = c.output_scale});
        EXPECT_EQ(TavikDisplay::suggested_scale(), static_cast<uint32_t>(c.output_scale));

        const Tavik<unsigned char> image = pattern(61, 37);
        TavikDisplay display;
        display.set_scale(c.display_scale);
        display.assign(61, 37, "scaled");
        display.display(image);
        ASSERT_TRUE(wayland::is_wayland(display));
        const uint32_t s = c.display_scale;
        const std::vector<uint32_t> want = blocks(expected_pixels(image), 61, 37, s);
        uint32_t left = 0, top = 0;
        EXPECT_TRUE(eventually([&] { return weston.screenshot().find(want, 61 * s, 37 * s, left, top); },
                               std::chrono::seconds(20)));
        EXPECT_EQ(wayland::buffer_scale(display), c.output_scale);
        EXPECT_EQ(display.window_width, 61u);
        EXPECT_EQ(display.window_height, 37u);
    }
}

// Real pointer motion on an output of scale 2, at display scale 2: each
// buffer pixel is 2 x 2 screen pixels, and the display counts buffer pixels.
TEST_F(WaylandScale, ThePointerIsCountedInBufferPixels) {
    Weston weston({.nested = true, .scale = 2});
    const Tavik<unsigned char> image = pattern(61, 37);
    TavikDisplay display;
    display.set_scale(2);
    display.assign(61, 37, "scaled");
    display.display(image);
    ASSERT_TRUE(wayland::is_wayland(display));
    const std::vector<uint32_t> want = blocks(expected_pixels(image), 61, 37, 2);
    uint32_t left = 0, top = 0;
    ASSERT_TRUE(eventually([&] { return weston.screenshot().find(want, 122, 74, left, top); },
                           std::chrono::seconds(20)));
    const auto [origin_x, origin_y] = weston.output_origin();
    // Screen pixel (41, 61) of the window lies in buffer pixel (20, 30).
    ASSERT_EQ(run({"xdotool", "mousemove", std::to_string(origin_x + static_cast<int32_t>(left) + 41),
                   std::to_string(origin_y + static_cast<int32_t>(top) + 61)}),
              0);
    EXPECT_TRUE(eventually([&] { return display.mouse_x == 20 && display.mouse_y == 30; }))
        << display.mouse_x << ", " << display.mouse_y;
}

}  // namespace
}  // namespace tavik_test
