/*
 * Keeps one process-wide report mode in an atomic, so threads may set and read it without a lock.
 * Each report reads the mode once, then either drops the message or writes it to standard error.
 */
#include "report/report.h"

#include <atomic>
#include <cstdio>

namespace tavik_library::tavik {

namespace {
std::atomic<ReportMode> current_mode{ReportMode::dialog};
}

void set_report_mode(ReportMode mode) { current_mode.store(mode); }

ReportMode report_mode() { return current_mode.load(); }

void report_to_standard_error(const char* class_name, const char* message) {
    std::fprintf(stderr, "\n# %s :\n%s\n\n", class_name, message);
    // Flushed so the text is out before the caller goes on, even if stderr was given a buffer.
    std::fflush(stderr);
}

void report(const char* class_name, const char* message) {
    switch (report_mode()) {
        case ReportMode::none:
            return;
        case ReportMode::standard_error:
        case ReportMode::dialog:  // no dialog yet: the standard error form stands in
            report_to_standard_error(class_name, message);
            return;
    }
}

}  // namespace tavik_library::tavik
