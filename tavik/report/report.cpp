#include "tavik/report/report.h"

#include <atomic>
#include <cstdio>

#include "tavik/report/dialog.h"
#include "tavik/report/exception.h"

namespace tavik_library::tavik {

namespace {

std::atomic<ReportMode> current_mode{ReportMode::dialog};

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

void set_report_mode(ReportMode mode) { current_mode.store(mode); }

ReportMode report_mode() { return current_mode.load(); }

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
