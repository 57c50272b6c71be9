// The display on a real Wayland compositor (weston): what it shows, and how
// it survives the compositor's end.
#include <gtest/gtest.h>

#include "display/display.h"
#include "display/native_display_p.h"
#include "support/weston.h"
#include "window_pattern.h"

namespace tavik_test {
namespace {

using namespace tavik_library;
namespace wayland = tavik_library::platform::wayland;

class WaylandDisplay : public ::testing::Test {
protected:
    void SetUp() override { platform::select_backend(platform::Backend::wayland); }
};

// The screenshot holds the image's pixels one for one, at scale 1 and on a
// HiDPI output (buffer scale 2), odd sizes included.
TEST_F(WaylandDisplay, ShowsExactlyTheImagesPixels) {
    struct Case {
        int32_t scale;
        uint32_t width, height;
    };
    for (const Case& c : {Case{1, 61, 37}, Case{2, 61, 37}, Case{1, 300, 200}}) {
        SCOPED_TRACE("scale " + std::to_string(c.scale) + ", " + std::to_string(c.width) + " x " +
                     std::to_string(c.height));
        Weston weston({.scale = c.scale});
        const Tavik<unsigned char> image = pattern(c.width, c.height);
        TavikDisplay display(image, "pixels");
        ASSERT_TRUE(wayland::is_wayland(display));
        const std::vector<uint32_t> want = expected_pixels(image);
        uint32_t left = 0, top = 0;
        EXPECT_TRUE(eventually([&] { return weston.screenshot().find(want, c.width, c.height, left, top); },
                               std::chrono::seconds(20)));
        EXPECT_EQ(wayland::buffer_scale(display), c.scale);
        EXPECT_FALSE(wayland::connection_lost(display));
    }
}

}  // namespace
}  // namespace tavik_test
