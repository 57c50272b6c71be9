// Which window system a display opens on: the program's choice, then
// TAVIK_PLATFORM, then a live Wayland compositor (one that answers), then X11.
#include <gtest/gtest.h>

#include "tavik/display/display.h"
#include "tavik/display/headless_display.h"
#include "tavik/display/native_display_p.h"
#include "support/expect_message.h"
#include "support/weston.h"
#include "window_pattern.h"

namespace tavik_test {
namespace {

using namespace tavik_library;
using platform::Backend;

// Each test sets up the environment, opens displays through the public interface and checks which
// backend they landed on, or the message of the refusal. The choice of backend belongs to the
// process, not to one display, so the fixture forgets it before and after each test. A test that
// changes the environment between two openings has to forget it again itself.
class BackendChoice : public ::testing::Test {
protected:
    void SetUp() override { platform::forget_backend_choice(); }
    void TearDown() override {
        unsetenv("TAVIK_PLATFORM");
        platform::forget_backend_choice();
    }
};

// Asks the backends in turn whether the display is theirs. Win32 is what remains when none of them
// knows it; no case wants it, so such a display fails the comparison.
Backend opened_on(const TavikDisplay& display) {
    if (platform::headless::window_of(display)) return Backend::headless;
    if (platform::wayland::is_wayland(display)) return Backend::wayland;
    return platform::x11::window_id(display) != 0 ? Backend::x11 : Backend::win32;
}

TEST_F(BackendChoice, FollowsTheProgramThenTheEnvironmentThenTheLiveCompositor) {
    XServer x_server;
    // Xvfb resets, refusing connections a moment, whenever its last client
    // leaves: this one stays.
    Observer observer;
    // Both window systems run through the whole table, so a wrong choice shows as a window on the
    // wrong one.
    Weston weston;
    const std::string live = weston.socket();
    const SilentSocket silent;
    struct Case {
        const char* name;
        const char* tavik_platform;  // null: unset
        std::string wayland_display;
        bool program_chooses_x11;
        Backend want;
    };
    const Case cases[] = {
        {"a live compositor", nullptr, live, false, Backend::wayland},
        {"a socket nobody listens on", nullptr, "tavik-nobody-here", false, Backend::x11},
        // Accepting is not answering: after the bound, X11.
        {"a socket that accepts and stays silent", nullptr, silent.path(), false, Backend::x11},
        {"no WAYLAND_DISPLAY", nullptr, "", false, Backend::x11},
        {"TAVIK_PLATFORM=x11 beside a compositor", "x11", live, false, Backend::x11},
        {"TAVIK_PLATFORM=headless", "headless", live, false, Backend::headless},
        {"TAVIK_PLATFORM=wayland", "wayland", live, false, Backend::wayland},
        {"the program's choice over TAVIK_PLATFORM", "wayland", live, true, Backend::x11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the first row's Wayland choice could carry over to the second, which wants
        // X11.
        platform::forget_backend_choice();
        if (c.tavik_platform) {
            setenv("TAVIK_PLATFORM", c.tavik_platform, 1);
        } else {
            // Clears a value inherited from the shell that runs the tests.
            unsetenv("TAVIK_PLATFORM");
        }
        // The row without a compositor gets an empty string here, not an unset variable, and still
        // expects X11.
        setenv("WAYLAND_DISPLAY", c.wayland_display.c_str(), 1);
        if (c.program_chooses_x11) TavikDisplay::use_platform(Backend::x11);
        TavikDisplay display;
        try {
            display.assign(40, 30, "choice", 0, 1);
        } catch (const TavikArgumentException& refused) {
            ADD_FAILURE() << refused.message;
            // No window to check; the remaining rows still run.
            continue;
        }
        EXPECT_EQ(opened_on(display), c.want);
        // The reported choice must agree with the window really opened.
        EXPECT_EQ(platform::selected_backend(), c.want);
    }
}

TEST_F(BackendChoice, NoWindowSystemAtAllNamesBothInTheMessage) {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    EXPECT_TAVIK_THROW(TavikDisplay(pattern(8, 8), "none"), TavikArgumentException,
                       "TavikDisplay::TavikDisplay() : No X display could be opened (DISPLAY is not set). No "
                       "Wayland compositor could be reached either (WAYLAND_DISPLAY is not set).");
    // Wayland asked for by name does not fall back to X11, so the message leaves X out.
    setenv("TAVIK_PLATFORM", "wayland", 1);
    platform::forget_backend_choice();
    EXPECT_TAVIK_THROW(TavikDisplay(pattern(8, 8), "none"), TavikArgumentException,
                       "TavikDisplay::TavikDisplay() : No Wayland compositor could be reached (WAYLAND_DISPLAY is "
                       "not set).");
    // One character too many: the value is matched whole, and an unknown one is refused, not
    // ignored.
    setenv("TAVIK_PLATFORM", "wayland2", 1);
    platform::forget_backend_choice();
    EXPECT_TAVIK_THROW(TavikDisplay(pattern(8, 8), "none"), TavikArgumentException,
                       "TavikDisplay::TavikDisplay() : TAVIK_PLATFORM is \"wayland2\"; it takes wayland, x11 or "
                       "headless.");
}

}  // namespace
}  // namespace tavik_test
