// The display on a real Wayland compositor (weston): what it shows, and how
// it survives the compositor's end.
#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "display/display.h"
#include "display/native_display_p.h"
#include "support/weston.h"
#include "window_pattern.h"

namespace tavik_test {
namespace {

using namespace tavik_library;
namespace wayland = tavik_library::platform::wayland;
using std::chrono::seconds;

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

// A compositor that goes away closes the display, whatever the program was
// doing, and leaves nothing that blocks its end.
TEST_F(WaylandDisplay, KilledCompositorIsAClose) {
    enum class Doing { idle, showing_frames, waiting };
    for (Doing doing : {Doing::idle, Doing::showing_frames, Doing::waiting}) {
        SCOPED_TRACE(static_cast<int>(doing));
        Weston weston;
        const Tavik<unsigned char> frame = pattern(256, 360);
        auto display = std::make_unique<TavikDisplay>(frame, "lost");
        std::atomic<bool> stop{false};
        std::future<void> program;
        if (doing == Doing::showing_frames) {
            program = std::async(std::launch::async, [&] {
                while (!stop) display->display(frame);
            });
        } else if (doing == Doing::waiting) {
            program = std::async(std::launch::async, [&] { display->wait(); });
        }
        weston.kill_now();
        EXPECT_TRUE(eventually([&] { return display->is_closed.load(); }, seconds(1)));
        EXPECT_TRUE(wayland::connection_lost(*display));
        if (program.valid()) {
            stop = true;
            EXPECT_EQ(program.wait_for(seconds(1)), std::future_status::ready);
        }
        auto destroyed = std::async(std::launch::async, [&] { display.reset(); });
        EXPECT_EQ(destroyed.wait_for(seconds(5)), std::future_status::ready);
    }
}

}  // namespace
}  // namespace tavik_test
