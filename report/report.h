// How the library's exceptions report their messages.
//
// Every TavikArgumentException and TavikInstanceException reports its message
// from its constructor, before it is thrown. The report mode is one
// process-wide setting:
//   dialog          a modal dialog titled with the class name, with one
//                   "Abort" button (the default); when the dialog cannot be
//                   shown (no X server, or an error while it is shown) the
//                   message goes to the standard error stream instead, once.
//                   Errors raised by that dialog itself report nothing of
//                   their own, so a report never opens a second dialog;
//   standard_error  only the standard error stream, as "\n# %s :\n%s\n\n";
//   none            nothing (tests and tools that must never block).
#pragma once

namespace tavik_library::tavik {

enum class ReportMode { dialog, standard_error, none };

void set_report_mode(ReportMode mode);
ReportMode report_mode();

// Shows `message` under the title `class_name` as the report mode says.
void report(const char* class_name, const char* message);

// The standard-error form of a report.
void report_to_standard_error(const char* class_name, const char* message);

}  // namespace tavik_library::tavik
