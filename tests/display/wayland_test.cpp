// The display on a real Wayland compositor (weston): what it shows, and how
// it survives the compositor's end, its silence and its pauses.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <thread>
#include <vector>
#include <future>

#include "tavik/display/display.h"
#include "tavik/display/native_display_p.h"
#include "tavik/report/exception.h"
#include "support/expect_message.h"
#include "support/weston.h"
#include "lost_window_checks.h"
#include "threaded_open_checks.h"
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

// Full screen is the compositor's: the output's mode stays, and the image
// is shown centred on black, one pixel for one.
TEST_F(WaylandDisplay, FullScreenIsCentredOnTheOutput) {
    Weston weston;
    const Tavik<unsigned char> image = pattern(200, 100);
    TavikDisplay display;
    display.assign(200, 100, "full", 0, 3, true, false);
    display.display(image);
    uint32_t left = 0, top = 0;
    Screenshot shot;
    EXPECT_TRUE(eventually(
        [&] {
            shot = weston.screenshot();
            return shot.find(expected_pixels(image), 200, 100, left, top);
        },
        seconds(20)));
    EXPECT_EQ(left, (640u - 200u) / 2);
    EXPECT_EQ(top, (480u - 100u) / 2);
    ASSERT_FALSE(shot.pixels.empty());
    EXPECT_EQ(shot.at(0, 0), 0u);
    EXPECT_EQ(shot.at(639, 479), 0u);
    EXPECT_EQ(TavikDisplay::screen_width(), 640u);
    EXPECT_EQ(TavikDisplay::screen_height(), 480u);
    EXPECT_EQ(display.width, 200u);
    EXPECT_FALSE(display.is_closed);
}

// A compositor that goes away loses the display, whatever the program was
// doing, as a lost X server does: closed and lost, never shown again by a
// later call, nothing waited for, nothing that blocks its end.
TEST_F(WaylandDisplay, KilledCompositorLosesTheDisplay) {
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
        EXPECT_TRUE(eventually([&] { return display->is_closed.load(); }));
        EXPECT_TRUE(display->is_lost);
        EXPECT_TRUE(wayland::connection_lost(*display));
        if (program.valid()) {
            stop = true;
            EXPECT_EQ(program.wait_for(seconds(30)), std::future_status::ready);
        }
        expect_stays_closed(*display);
        auto destroyed = std::async(std::launch::async, [&] { display.reset(); });
        EXPECT_EQ(destroyed.wait_for(seconds(30)), std::future_status::ready);
    }
}

// A compositor that accepts and never answers (stopped, or a bare socket)
// is given a bounded while, then the constructor refuses: it neither hangs
// nor opens a window that will never appear.
TEST_F(WaylandDisplay, SilentCompositorIsRefusedAfterTheBound) {
    const auto refused_in_time = [](const std::string& socket) {
        // On a thread left to itself, so that a constructor that hangs
        // fails the test instead of holding it.
        auto outcome = std::make_shared<std::promise<std::string>>();
        std::future<std::string> opened = outcome->get_future();
        std::thread([outcome] {
            try {
                TavikDisplay display(pattern(32, 24), "silent");
                outcome->set_value("opened");
            } catch (const TavikArgumentException& refused) {
                outcome->set_value(refused.message);
            }
        }).detach();
        ASSERT_EQ(opened.wait_for(seconds(60)), std::future_status::ready) << "the constructor hangs";
        EXPECT_EQ(opened.get(), "TavikDisplay::TavikDisplay() : The Wayland compositor (WAYLAND_DISPLAY is \"" +
                                    socket + "\") did not answer within 5 seconds.");
    };
    {
        SCOPED_TRACE("weston stopped");
        Weston weston;
        weston.pause();
        refused_in_time(weston.socket());
        weston.resume();
    }
    {
        SCOPED_TRACE("a socket that accepts and stays silent");
        SilentSocket silent;
        refused_in_time(silent.path());
    }
}

// What WAYLAND_DISPLAY names but no compositor listens on is refused: a name
// too long for a socket, a regular file, a FIFO, a folder.
TEST_F(WaylandDisplay, OddSocketPathsAreRefusedAsUnreachable) {
    char folder[] = "/tmp/tavik-odd-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string base = folder;
    const std::string make = "touch " + base + "/file && mkfifo " + base + "/fifo && mkdir " + base + "/folder";
    ASSERT_EQ(std::system(make.c_str()), 0);
    const std::string paths[] = {"/" + std::string(300, 'x'), base + "/file", base + "/fifo", base + "/folder"};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path.substr(0, 60));
        setenv("WAYLAND_DISPLAY", path.c_str(), 1);
        // Refused as unreachable, not waited for as a silent compositor is.
        EXPECT_TAVIK_THROW(TavikDisplay(pattern(8, 8), "odd"), TavikArgumentException,
                           "TavikDisplay::TavikDisplay() : No Wayland compositor could be reached "
                           "(WAYLAND_DISPLAY is \"" + path + "\").");
    }
    unsetenv("WAYLAND_DISPLAY");
    std::filesystem::remove_all(base);
}

// A compositor stopped while a display is open loses nothing: frames and
// calls return while it is stopped, and it shows the latest frame once it
// goes on; a display reset while it is stopped does not wait for it.
TEST_F(WaylandDisplay, StoppedCompositorBlocksNoCallAndGoesOnWhenResumed) {
    Weston weston;
    const Tavik<unsigned char> first = pattern(61, 37), second = pattern(61, 37).mirror();
    auto display = std::make_unique<TavikDisplay>(first, "stopped");
    weston.pause();
    auto calls = std::async(std::launch::async, [&] {
        for (int i = 0; i < 200; ++i) display->display(i % 2 ? first : second);
        display->set_title("still here");
        display->resize(80, 50);
        display->resize(61, 37);
        display->display(second);
    });
    EXPECT_EQ(calls.wait_for(seconds(30)), std::future_status::ready);
    EXPECT_FALSE(display->is_closed);
    EXPECT_FALSE(display->is_lost);
    weston.resume();
    const std::vector<uint32_t> want = expected_pixels(second);
    uint32_t left = 0, top = 0;
    EXPECT_TRUE(eventually([&] { return weston.screenshot().find(want, 61, 37, left, top); }, seconds(20)));
    EXPECT_FALSE(display->is_lost);

    weston.pause();
    auto destroyed = std::async(std::launch::async, [&] { display.reset(); });
    EXPECT_EQ(destroyed.wait_for(seconds(30)), std::future_status::ready);
    weston.resume();
}

// Displays opened and reset from many threads at once, beside screen size
// queries, each with a connection of its own: no race (ThreadSanitizer), no
// leak (LeakSanitizer), every one a Wayland window.
TEST_F(WaylandDisplay, DisplaysOpenAndResetFromManyThreadsBesideScreenQueries) {
    Weston weston({.width = 800, .height = 600});
    expect_threaded_opens_hold(6, 4, 3, 800, 600, [](TavikDisplay& display) { return wayland::is_wayland(display); });
}

// The ends of int and their neighbours. The compositor tells no position, so
// the window keeps the one asked for: sums with it and with the pointer's
// offset must stay defined (UndefinedBehaviorSanitizer) and clamp.
TEST_F(WaylandDisplay, ExtremeCoordinatesAreKeptWithoutOverflow) {
    Weston weston;
    constexpr int extremes[] = {INT_MIN, INT_MIN + 1, -1, 0, 1, INT_MAX - 1, INT_MAX};
    TavikDisplay display(pattern(64, 48), "extremes");
    for (const int x : extremes) {
        for (const int y : extremes) {
            SCOPED_TRACE(testing::Message() << "move(" << x << ", " << y << ")");
            display.move(x, y);
            display.update_window_position();
            EXPECT_EQ(display.window_x, x);
            EXPECT_EQ(display.window_y, y);
            for (const int m : {0, 1, INT_MAX - 1, INT_MAX}) {
                display.set_mouse(m, m);
                EXPECT_EQ(display.mouse_x, m);
                EXPECT_EQ(display.mouse_y, m);
            }
        }
    }
    for (const int size : {INT_MIN, INT_MIN + 1, INT_MAX - 1, INT_MAX}) {
        SCOPED_TRACE(testing::Message() << "resize(" << size << ", " << size << ")");
        EXPECT_THROW(display.resize(size, size), TavikArgumentException);
        EXPECT_EQ(display.width, 64u);
        EXPECT_EQ(display.window_width, 64u);
    }
    EXPECT_FALSE(display.is_closed);
    EXPECT_FALSE(wayland::connection_lost(display));
}

}  // namespace
}  // namespace tavik_test
