// The display on a real X server: what it shows, what it hears, and how it
// survives the server's end.
#include <dirent.h>
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

#include "tavik/display/display.h"
#include "tavik/display/native_display_p.h"
#include "lost_window_checks.h"
#include "support/expect_message.h"
#include "window_pattern.h"
#include "support/x_server.h"
#include "threaded_open_checks.h"

namespace tavik_test {
namespace {

using namespace tavik_library;
namespace x11 = tavik_library::platform::x11;
using std::chrono::seconds;

class X11Display : public ::testing::Test {
protected:
    void SetUp() override { platform::select_backend(platform::Backend::x11); }
};

uint32_t open_descriptors() {
    uint32_t count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir)) ++count;
        closedir(dir);
    }
    return count;
}

TEST_F(X11Display, ShowsExactlyTheImagesPixels) {
    struct Case {
        uint32_t width, height;
    };
    for (const Case& c : {Case{61, 37}, Case{2048, 2048}, Case{4096, 4096}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        XServer server(std::max(1280u, c.width + 64), std::max(1024u, c.height + 64));
        Observer observer;
        const Tavik<unsigned char> image = pattern(c.width, c.height);
        TavikDisplay display(image, "pixels");
        const xcb_window_t id = x11::window_id(display);
        ASSERT_NE(id, 0u);
        const std::vector<uint32_t> want = expected_pixels(image);
        std::vector<uint32_t> got;
        EXPECT_TRUE(eventually([&] {
            got = observer.pixels(id, c.width, c.height);
            return got == want;
        }));
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) ASSERT_EQ(got[i], want[i]) << "pixel " << i;
        EXPECT_FALSE(x11::connection_lost(display));
    }
}

TEST_F(X11Display, InputFromOutsideReachesTheEventFields) {
    XServer server;
    Observer observer;
    TavikDisplay display(pattern(200, 100), "input");
    const std::string id = std::to_string(x11::window_id(display));
    ASSERT_TRUE(eventually([&] { return observer.mapped(x11::window_id(display)); }));
    ASSERT_EQ(run({"xdotool", "windowfocus", "--sync", id}), 0);
    const auto [x, y] = observer.position(x11::window_id(display));

    ASSERT_EQ(run({"xdotool", "mousemove", std::to_string(x + 30), std::to_string(y + 40)}), 0);
    EXPECT_TRUE(eventually([&] { return display.mouse_x == 30 && display.mouse_y == 40; }));
    // X numbers the buttons left 1, middle 2, right 3.
    for (const auto& [x_button, bit] : {std::pair{"1", 1u}, {"3", 2u}, {"2", 4u}}) {
        ASSERT_EQ(run({"xdotool", "click", x_button}), 0);
        EXPECT_TRUE(eventually([&] { return display.button_history[1] == bit && display.button == 0u; })) << x_button;
    }
    ASSERT_EQ(run({"xdotool", "click", "4"}), 0);
    EXPECT_TRUE(eventually([&] { return display.wheel_notches == 1; }));
    ASSERT_EQ(run({"xdotool", "click", "5"}), 0);
    ASSERT_EQ(run({"xdotool", "click", "5"}), 0);
    EXPECT_TRUE(eventually([&] { return display.wheel_notches == -1; }));
    ASSERT_EQ(run({"xdotool", "keydown", "q"}), 0);
    EXPECT_TRUE(eventually([&] { return display.key == 81u; }));
    ASSERT_EQ(run({"xdotool", "keyup", "q"}), 0);
    EXPECT_TRUE(eventually([&] { return display.key == 0u && display.key_history[1] == 81u; }));
    for (const auto& [name, code] : {std::pair{"Escape", 27u}, {"Tab", 9u}, {"Return", 13u}, {"Left", 37u},
                                     {"Down", 40u}, {"F1", 112u}, {"7", 55u}}) {
        ASSERT_EQ(run({"xdotool", "keydown", name}), 0);
        EXPECT_TRUE(eventually([&] { return display.key == code; })) << name;
        ASSERT_EQ(run({"xdotool", "keyup", name}), 0);
        EXPECT_TRUE(eventually([&] { return display.key == 0u; })) << name;
    }

    observer.request_close(x11::window_id(display));
    EXPECT_TRUE(eventually([&] { return display.is_closed.load(); }));
    EXPECT_TRUE(eventually([&] { return !observer.mapped(x11::window_id(display)); }));
}

// Held keys: the server's auto-repeat, and a press of a key already down
// (XTEST), come as presses flagged as repeats; the first press is not.
TEST_F(X11Display, RepeatsOfAHeldKeyAreFlaggedInTheInputQueue) {
    XServer server;
    Observer observer;
    TavikDisplay display(pattern(64, 48), "repeats");
    const std::string id = std::to_string(x11::window_id(display));
    ASSERT_TRUE(eventually([&] { return observer.mapped(x11::window_id(display)); }));
    ASSERT_EQ(run({"xdotool", "windowfocus", "--sync", id}), 0);
    std::vector<std::pair<TavikInputKind, bool>> keys;
    const auto read_until = [&](size_t count) {
        return eventually([&] {
            while (std::optional<TavikInputEvent> e = display.next_input()) {
                if (e->code == 'A' && (e->kind == TavikInputKind::key_down || e->kind == TavikInputKind::key_up)) {
                    keys.emplace_back(e->kind, e->repeat);
                }
            }
            return keys.size() >= count;
        });
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first hold" : "second hold");
        keys.clear();
        ASSERT_EQ(run({"xdotool", "keydown", "a", "keydown", "a"}), 0);
        ASSERT_TRUE(read_until(2));
        EXPECT_EQ(keys[0], std::pair(TavikInputKind::key_down, false));
        EXPECT_EQ(keys[1], std::pair(TavikInputKind::key_down, true));
        ASSERT_EQ(run({"xdotool", "keyup", "a"}), 0);
        ASSERT_TRUE(eventually([&] {
            read_until(0);
            return !keys.empty() && keys.back().first == TavikInputKind::key_up;
        }));
        // Whatever the server repeated in between is flagged too.
        for (size_t i = 1; i + 1 < keys.size(); ++i) EXPECT_EQ(keys[i], std::pair(TavikInputKind::key_down, true)) << i;
        EXPECT_FALSE(keys.back().second);
    }
}

TEST_F(X11Display, NoWakeUpIsLost) {
    XServer server;
    Observer observer;
    TavikDisplay display(pattern(32, 32), "rounds");
    const xcb_window_t id = x11::window_id(display);
    const xcb_keycode_t keys[2] = {observer.keycode('a'), observer.keycode('b')};
    ASSERT_NE(keys[0], 0);
    ASSERT_NE(keys[1], 0);
    constexpr int rounds = 1000;
    std::atomic<int> finished{0};
    // A key sent before the program waits is not input "after the call
    // began". Only wait() clears has_event, so once it reads false the
    // program is inside wait(), before its check or blocked.
    display.has_event = true;
    auto program = std::async(std::launch::async, [&] {
        for (int i = 0; i < rounds; ++i) {
            display.wait();
            if (display.is_closed) return;
            finished = i + 1;
        }
    });
    for (int i = 0; i < rounds; ++i) {
        // Each key goes out once the program waits for it: the previous one
        // was recorded and has_event cleared again.
        const uint32_t previous = i == 0 ? 0u : (i % 2 ? 65u : 66u);
        const bool ready = eventually([&] { return finished == i && display.key == previous && !display.has_event; });
        if (!ready) {
            ADD_FAILURE() << "round " << i << " never came: a wake-up was lost";
            break;
        }
        observer.send_key_press(id, keys[i % 2]);
    }
    if (program.wait_for(seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "the program never saw the key of round " << finished;
        observer.request_close(id);  // frees the waiter
    }
    program.wait();
    EXPECT_EQ(finished, rounds);
}

// A frame bigger than the socket's buffer is still being written while the
// server, grabbed by another client, reads nothing; the motion that arrives
// meanwhile may be read into XCB's queue by the program's thread. The window
// thread must still find it, with no further input to wake it.
TEST_F(X11Display, MotionDuringAPresentIsNotHeldBack) {
    XServer server;
    Observer observer;
    TavikDisplay display(pattern(512, 384), "held back");
    const xcb_window_t id = x11::window_id(display);
    ASSERT_TRUE(eventually([&] { return observer.mapped(id); }));
    constexpr int trials = 300;
    std::chrono::steady_clock::duration slowest{};
    for (int trial = 0; trial < trials; ++trial) {
        const int16_t x = static_cast<int16_t>(1 + trial % 500);
        const int16_t y = static_cast<int16_t>(1 + trial % 2);
        observer.grab_server();
        auto program = std::async(std::launch::async, [&] { display.paint(); });
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
        observer.send_motion(id, x, y);
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
        observer.ungrab_server();
        program.wait();
        const auto presented = std::chrono::steady_clock::now();
        // Held back, the motion would wait for the next input, which never comes.
        ASSERT_TRUE(eventually([&] { return display.mouse_x == x && display.mouse_y == y; }))
            << "trial " << trial << ": the motion to (" << x << ", " << y << ") was held back";
        slowest = std::max(slowest, std::chrono::steady_clock::now() - presented);
    }
    std::printf("slowest motion after its frame: %.2f ms over %d trials\n",
                std::chrono::duration<double, std::milli>(slowest).count(), trials);
}

TEST_F(X11Display, LostServerIsAClose) {
    enum class Doing { idle, showing_frames, waiting };
    for (Doing doing : {Doing::idle, Doing::showing_frames, Doing::waiting}) {
        SCOPED_TRACE(static_cast<int>(doing));
        auto server = std::make_unique<XServer>();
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
        server->kill_now();
        EXPECT_TRUE(eventually([&] { return display->is_closed.load(); }));
        EXPECT_TRUE(x11::connection_lost(*display));
        if (program.valid()) {
            stop = true;
            EXPECT_EQ(program.wait_for(seconds(30)), std::future_status::ready);
        }
        expect_stays_closed(*display);
        auto destroyed = std::async(std::launch::async, [&] { display.reset(); });
        EXPECT_EQ(destroyed.wait_for(seconds(30)), std::future_status::ready);
    }
}

TEST_F(X11Display, AWindowDestroyedByAnotherClientIsLostAndAUsersCloseIsNot) {
    XServer server;
    Observer observer;
    TavikDisplay closed(pattern(32, 32), "closed by the user");
    TavikDisplay destroyed(pattern(32, 32), "destroyed");
    observer.request_close(x11::window_id(closed));
    xcb_destroy_window(observer.connection(), x11::window_id(destroyed));
    xcb_flush(observer.connection());
    ASSERT_TRUE(eventually([&] { return closed.is_closed && destroyed.is_closed; }));
    EXPECT_FALSE(closed.is_lost);
    EXPECT_FALSE(x11::connection_lost(destroyed));
    expect_stays_closed(destroyed);
    // A window the user closed is only hidden, and shown again by move().
    closed.move(20, 20);
    EXPECT_FALSE(closed.is_closed);
    EXPECT_TRUE(eventually([&] { return observer.mapped(x11::window_id(closed)); }));
}

// Connecting reads the authority file through code that is not thread-safe;
// displays opened and reset from many threads, beside screen size queries,
// must neither race (ThreadSanitizer) nor leak (LeakSanitizer).
TEST_F(X11Display, DisplaysOpenAndResetFromManyThreadsBesideScreenQueries) {
    XServer server(800, 600);
    Observer observer;  // keeps the server from resetting between clients
    expect_threaded_opens_hold(6, 4, 4, 800, 600, [](TavikDisplay& display) { return x11::window_id(display) != 0; });
}

TEST_F(X11Display, NoServerGivesTheMessageAndLeavesNothingOpen) {
    // Servers started with -displayfd take the lowest free numbers, so one this
    // high is free (a server just stopped may see its number taken again by
    // another test's server at once).
    const std::string gone = ":59999";
    struct Case {
        const char* display;
        std::string tried;
    };
    for (const Case& c : {Case{nullptr, "not set"}, Case{gone.c_str(), "\"" + gone + "\""}}) {
        if (c.display) {
            setenv("DISPLAY", c.display, 1);
        } else {
            unsetenv("DISPLAY");
        }
        const uint32_t before = open_descriptors();
        Tavik<unsigned char> image(4, 4, 1, 1, 0);
        EXPECT_TAVIK_THROW(TavikDisplay display(image, "none"), TavikArgumentException,
                           "TavikDisplay::TavikDisplay() : No X display could be opened (DISPLAY is " + c.tried + ").");
        EXPECT_EQ(open_descriptors(), before);
    }
}

}  // namespace
}  // namespace tavik_test
