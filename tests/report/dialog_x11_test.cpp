// The error dialog of a real program on a real X server (Xvfb, started by
// the test), found, photographed and answered from outside the program as a
// user would; and the same program with no X server at all.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "dialog_harness.h"
#include "tavik/report/dialog.h"
#include "support/process.h"
#include "support/x_server.h"

using namespace dialog_test;
using tavik_test::ChildProcess;
using tavik_test::Observer;
using tavik_test::SpawnOptions;
using tavik_test::XServer;

namespace {

const char* const raised_message = "TavikDisplay::resize() : Specified window size (0,10) is not valid.";

// The environment of a client of `server`, and nothing else.
std::vector<std::string> client_environment(const XServer& server) {
    return {server.display_variable(), "PATH=" + std::string(getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin")};
}

SpawnOptions only_given_environment() {
    SpawnOptions options;
    options.only_given_environment = true;
    return options;
}

// The program that raises the error, with exactly `environment`.
struct Program : ChildProcess {
    explicit Program(const std::vector<std::string>& environment)
        : ChildProcess({TAVIK_RAISE_ARGUMENT_ERROR}, environment, only_given_environment()) {}
    bool wait_exit() { return wait_for_exit(patience).has_value(); }
};

// The first visible window named exactly `name`, or 0 when none appears.
xcb_window_t find_window(const XServer& server, const std::string& name) {
    xcb_window_t found = 0;
    eventually([&] {
        std::istringstream ids(tavik_test::output_of(
            {"xdotool", "search", "--onlyvisible", "--name", "^" + name + "$"}, {server.display_variable()}));
        ids >> found;
        return found != 0;
    });
    return found;
}

// A window's contents, read back as another client would.
Picture screenshot(Observer& observer, xcb_window_t window) {
    Picture picture;
    const Observer::Geometry place = observer.geometry(window);
    picture.pixels = observer.pixels(window, place.width, place.height);
    if (picture.pixels.empty()) return picture;
    picture.width = place.width;
    picture.height = place.height;
    return picture;
}

// The picture the same dialog shows on the headless backend.
Picture expected_dialog() {
    platform::headless::select(1280, 1024);
    Picture picture;
    Session session([] { tavik::dialog("TavikArgumentException", raised_message, "Abort"); });
    if (!session.wait_open()) return picture;
    picture = picture_of(session.window());
    session.press_to_finish(27);
    platform::select_backend(platform::Backend::x11);
    return picture;
}

// Holds Enter down long enough for a polling dialog to see it, until the
// program has ended.
void press_enter_until_exit(const XServer& server, xcb_window_t window, Program& program) {
    eventually([&] {
        tavik_test::run({"xdotool", "windowfocus", std::to_string(window), "keydown", "Return", "sleep", "0.1", "keyup",
                         "Return"},
                        {server.display_variable()});
        return !program.running();
    });
}

}  // namespace

TEST(DialogOnX, ShowsTheErrorAndLetsItPropagateAfterEnter) {
    const Picture expected = expected_dialog();
    ASSERT_GT(expected.width, 0u);

    XServer server(800, 600);
    Observer observer(server);
    Program program(client_environment(server));
    ASSERT_TRUE(program.started());
    const xcb_window_t window = find_window(server, "TavikArgumentException");
    ASSERT_NE(window, 0u) << "no dialog window appeared; program said: " << program.standard_error();

    // The window shows the message, the logo and "Abort" exactly as drawn.
    Picture shown;
    const bool same = eventually([&] {
        shown = screenshot(observer, window);
        return shown.width == expected.width && shown.height == expected.height && shown.pixels == expected.pixels;
    });
    EXPECT_TRUE(same) << "screenshot " << shown.width << "x" << shown.height << ", expected " << expected.width << "x"
                      << expected.height;
    EXPECT_TRUE(program.running()) << "the exception went on before the dialog was answered";

    press_enter_until_exit(server, window, program);
    ASSERT_TRUE(program.wait_exit());
    EXPECT_EQ(program.standard_output(), "caught: " + std::string(raised_message) + "\n");
    EXPECT_EQ(program.standard_error(), "");
    EXPECT_EQ(program.exit_code(), 0);
}

TEST(DialogOnX, AServerThatGoesAwayDoesNotHoldTheErrorBack) {
    XServer server(800, 600);
    Program program(client_environment(server));
    ASSERT_TRUE(program.started());
    ASSERT_NE(find_window(server, "TavikArgumentException"), 0u);
    server.kill_now();
    ASSERT_TRUE(program.wait_exit()) << "the program hangs once its X server is gone";
    EXPECT_EQ(program.standard_output(), "caught: " + std::string(raised_message) + "\n");
    EXPECT_EQ(program.exit_code(), 0);
}

TEST(DialogOnX, WithoutAnXServerTheErrorGoesToStandardError) {
    Program program({});
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.wait_exit());
    EXPECT_EQ(program.standard_error(), "\n# TavikArgumentException :\n" + std::string(raised_message) + "\n\n");
    EXPECT_EQ(program.standard_output(), "caught: " + std::string(raised_message) + "\n");
    EXPECT_EQ(program.exit_code(), 0);
}

// Keys tapped as xdotool sends them, press and release back to back, once
// and right as the dialog appears: the dialog ends on the first try.
TEST(DialogOnX, InstantTapsOnAFreshDialogAreSeen) {
    XServer server(800, 600);
    for (const std::vector<std::string>& keys :
         {std::vector<std::string>{"Return"}, {"Escape"}, {"Tab", "Return"}}) {
        SCOPED_TRACE(keys.front() + ", " + std::to_string(keys.size()) + " keys");
        Program program(client_environment(server));
        ASSERT_TRUE(program.started());
        const xcb_window_t window = find_window(server, "TavikArgumentException");
        ASSERT_NE(window, 0u) << program.standard_error();
        std::vector<std::string> command{"xdotool", "windowfocus", "--sync", std::to_string(window), "key", "--delay",
                                         "0"};
        command.insert(command.end(), keys.begin(), keys.end());
        tavik_test::run(command, {server.display_variable()});
        ASSERT_TRUE(program.wait_exit()) << "the dialog missed the taps";
        EXPECT_EQ(program.standard_output(), "caught: " + std::string(raised_message) + "\n");
    }
}
