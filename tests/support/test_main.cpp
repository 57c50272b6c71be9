// Main of every test suite: exceptions report nothing unless a test asks,
// so no test ever blocks on a dialog or floods the output.
#include <gtest/gtest.h>

#include "report/report.h"

int main(int argc, char** argv) {
    tavik_library::tavik::set_report_mode(tavik_library::tavik::ReportMode::none);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
