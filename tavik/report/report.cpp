#include "tavik/report/report.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tavik/report/dialog.h"
#include "tavik/report/exception.h"

namespace tavik_library::tavik {

namespace {

// The mode TAVIK_REPORT names ("dialog", "stderr" or "none"), or the
// dialog. An unset or empty variable says nothing; any other value is
// ignored, with one line on the standard error stream.
ReportMode mode_from_environment() {
    const char* value = std::getenv("TAVIK_REPORT");
    if (value == nullptr || *value == 0 || std::strcmp(value, "dialog") == 0) return ReportMode::dialog;
    if (std::strcmp(value, "stderr") == 0) return ReportMode::standard_error;
    if (std::strcmp(value, "none") == 0) return ReportMode::none;
    std::fprintf(stderr, "tavik: TAVIK_REPORT=%.64s is not dialog, stderr or none; it is ignored.\n", value);
    std::fflush(stderr);
    return ReportMode::dialog;
}

// The mode in force. The variable is read when this is first used, which is
// at the latest while the program starts (below), so a set_report_mode()
// call, even one from a static initialiser that runs before that, always
// replaces what the variable said.
std::atomic<ReportMode>& current_mode() {
    static std::atomic<ReportMode> mode{mode_from_environment()};
    return mode;
}

// Reads the variable at start-up, so that a bad value is told at once
// rather than at the first error.
[[maybe_unused]] const bool environment_read_at_start_up = (current_mode(), true);

// Set while this thread shows a report in a dialog. An exception raised by
// the dialog itself then reports nothing: it either propagates out of the
// dialog, and the report it interrupted falls back to the standard error
// stream, or the dialog survived it. Either way no report opens a second
// dialog or prints a second text.
thread_local bool showing_report = false;

class ShowingReport {
public:
    ShowingReport() { showing_report = true; }
    ~ShowingReport() { showing_report = false; }
    ShowingReport(const ShowingReport&) = delete;
    ShowingReport& operator=(const ShowingReport&) = delete;
};

void report_in_dialog(const char* class_name, const char* message) {
    if (showing_report) return;
    ShowingReport showing;
    try {
        dialog(class_name, message, "Abort");
    } catch (const TavikException&) {
        report_to_standard_error(class_name, message);
    }
}

}  // namespace

void set_report_mode(ReportMode mode) { current_mode().store(mode); }

ReportMode report_mode() { return current_mode().load(); }

void report_to_standard_error(const char* class_name, const char* message) {
    std::fprintf(stderr, "\n# %s :\n%s\n\n", class_name, message);
    std::fflush(stderr);
}

void report(const char* class_name, const char* message) {
    switch (report_mode()) {
        case ReportMode::none:
            return;
        case ReportMode::standard_error:
            report_to_standard_error(class_name, message);
            return;
        case ReportMode::dialog:
            report_in_dialog(class_name, message);
            return;
    }
}

}  // namespace tavik_library::tavik
