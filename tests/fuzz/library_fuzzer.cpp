// libFuzzer entry: every input is a program of library operations.
#include <cstddef>
#include <cstdint>

#include "tavik/report/report.h"
#include "tests/fuzz/program/program.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Messages would open dialogs or flood the output; the harness checks them.
    tavik_library::tavik::set_report_mode(tavik_library::tavik::ReportMode::none);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tavik_fuzz::run_program(data, size);
    return 0;
}
