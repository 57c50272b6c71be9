// How a program's report mode is chosen (TAVIK_REPORT, read at start-up, and
// the program's own call), and failures of files, which are never reported:
// a tool that meets a missing file under a live X server opens no window and
// prints nothing but what it prints itself.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/x_server.h"

using tavik_test::ChildProcess;
using tavik_test::SpawnOptions;
using tavik_test::XServer;

namespace {

const std::string raised = "Tavik<unsigned char>::draw_line() : Specified color is (null)";
const std::string reported = "\n# TavikArgumentException :\n" + raised + "\n\n";

// The probe with exactly `environment` (and PATH).
struct Probe : ChildProcess {
    Probe(const std::vector<std::string>& arguments, std::vector<std::string> environment)
        : ChildProcess(with_program(arguments), add_path(std::move(environment)), only_given()) {}
    bool finish() { return wait_for_exit().has_value(); }

private:
    static std::vector<std::string> with_program(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), TAVIK_REPORT_PROBE);
        return arguments;
    }
    static std::vector<std::string> add_path(std::vector<std::string> environment) {
        environment.push_back("PATH=" + std::string(getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin"));
        return environment;
    }
    static SpawnOptions only_given() {
        SpawnOptions options;
        options.only_given_environment = true;
        return options;
    }
};

// A folder of the test's own, removed with its files.
struct Folder {
    std::string path;
    Folder() {
        char name[] = "/tmp/tavik_report_XXXXXX";
        path = mkdtemp(name) ? name : "";
    }
    ~Folder() { tavik_test::run({"rm", "-rf", path}); }
};

}  // namespace

TEST(ReportSetting, TheVariableChoosesTheModeAndABadValueIsIgnoredWithOneLine) {
    struct Case {
        std::vector<std::string> environment;
        std::string mode, standard_error;
    };
    const Case cases[] = {
        {{}, "dialog", ""},
        {{"TAVIK_REPORT="}, "dialog", ""},
        {{"TAVIK_REPORT=dialog"}, "dialog", ""},
        {{"TAVIK_REPORT=stderr"}, "stderr", reported},
        {{"TAVIK_REPORT=none"}, "none", ""},
        {{"TAVIK_REPORT=NONE"}, "dialog", "tavik: TAVIK_REPORT=NONE is not dialog, stderr or none; it is ignored.\n"},
        {{"TAVIK_REPORT=quiet please"}, "dialog",
         "tavik: TAVIK_REPORT=quiet please is not dialog, stderr or none; it is ignored.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.environment.empty() ? "unset" : c.environment[0]);
        Probe probe({"mode"}, c.environment);
        ASSERT_TRUE(probe.finish());
        EXPECT_EQ(probe.exit_code(), 0);
        const std::string caught = c.mode == "dialog" ? "" : "caught: " + raised + "\n";
        EXPECT_EQ(probe.standard_output(), "mode: " + c.mode + "\n" + caught);
        EXPECT_EQ(probe.standard_error(), c.standard_error);
    }
}

TEST(ReportSetting, TheProgramsOwnCallWinsOverTheVariable) {
    for (const char* value : {"TAVIK_REPORT=stderr", "TAVIK_REPORT=dialog", "TAVIK_REPORT=bad"}) {
        SCOPED_TRACE(value);
        Probe probe({"mode", "set-none"}, {value});
        ASSERT_TRUE(probe.finish());
        EXPECT_EQ(probe.standard_output(), "mode: none\ncaught: " + raised + "\n");
        // Only the warning about the bad value, read before the call.
        const bool bad = std::string(value) == "TAVIK_REPORT=bad";
        EXPECT_EQ(probe.standard_error(), bad ? "tavik: TAVIK_REPORT=bad is not dialog, stderr or none; it is ignored.\n" : "");
    }
}

// Under a live X server and in every report mode, a program meeting a file
// it cannot use gets the exception alone: no window is ever created on the
// screen, nothing is printed but what the program prints.
TEST(ReportSetting, FileFailuresOpenNoWindowAndPrintNothingInAnyMode) {
    Folder folder;
    ASSERT_FALSE(folder.path.empty());
    std::ofstream(folder.path + "/notes.png") << "not a picture\n";
    std::ofstream(folder.path + "/cut.ppm") << "P6\n4 4\n255\nabc";
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    const Case cases[] = {
        {{"load", folder.path + "/absent.png"},
         "Tavik<unsigned char>::get_load() : File '" + folder.path + "/absent.png' does not exist."},
        {{"load", folder.path + "/notes.png"},
         "Tavik<unsigned char>::get_load() : File '" + folder.path + "/notes.png' is not a PNG, JPEG, WebP, GIF, TIFF, BMP or binary PNM image."},
        {{"load", folder.path + "/cut.ppm"},
         "Tavik<unsigned char>::get_load() : File '" + folder.path + "/cut.ppm' is truncated (14 bytes cannot hold the 4x4 pixels announced)."},
        {{"save", folder.path + "/absent/a.png"},
         "Tavik<unsigned char>::save() : Cannot write file '" + folder.path + "/absent/a.png' (No such file or directory)."},
    };
    XServer server(640, 480);
    tavik_test::Observer observer(server);
    xcb_connection_t* const c = observer.connection();
    // Every window created on the screen is told to the observer.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, observer.root(), XCB_CW_EVENT_MASK, &mask);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    // Counts the windows created since the last count, once the server has
    // handled everything asked of it so far.
    auto windows_created = [c] {
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        int created = 0;
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            created += (event->response_type & 0x7F) == XCB_CREATE_NOTIFY;
            std::free(event);
        }
        return created;
    };
    {  // The count sees another client's window.
        tavik_test::Observer other(server);
        xcb_connection_t* const o = other.connection();
        const xcb_window_t window = xcb_generate_id(o);
        xcb_create_window(o, XCB_COPY_FROM_PARENT, window, other.root(), 0, 0, 10, 10, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_destroy_window(o, window);
        std::free(xcb_get_input_focus_reply(o, xcb_get_input_focus(o), nullptr));
    }
    ASSERT_EQ(windows_created(), 1);

    for (const char* mode : {"", "TAVIK_REPORT=dialog", "TAVIK_REPORT=stderr", "TAVIK_REPORT=none"}) {
        for (const Case& f : cases) {
            SCOPED_TRACE(std::string(mode) + " " + f.arguments[0] + " " + f.arguments[1]);
            std::vector<std::string> environment{server.display_variable()};
            if (*mode) environment.push_back(mode);
            Probe probe(f.arguments, environment);
            ASSERT_TRUE(probe.finish()) << "the program hangs";
            EXPECT_EQ(probe.exit_code(), 0);
            EXPECT_EQ(probe.standard_output(), "caught: " + f.message + "\n");
            EXPECT_EQ(probe.standard_error(), "");
        }
    }
    EXPECT_EQ(windows_created(), 0) << "a window appeared";
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, observer.root()), nullptr);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(xcb_query_tree_children_length(tree), 0);
    std::free(tree);
}
