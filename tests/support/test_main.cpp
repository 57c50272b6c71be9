// Main of every test suite: exceptions report nothing unless a test asks,
// so no test ever blocks on a dialog or floods the output.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tavik/report/report.h"

int main(int argc, char** argv) {
    // The window tests choose their window system themselves, and start
    // the servers they use; a desktop session's own must not change which
    // backend a test (or a program it starts) opens on.
#ifndef _WIN32
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("TAVIK_PLATFORM");
#endif
    tavik_library::tavik::set_report_mode(tavik_library::tavik::ReportMode::none);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
