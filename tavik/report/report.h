// How the library's exceptions report their messages.
#pragma once

/// \file
/// How the library's exceptions report their messages: tavik::set_report_mode().

namespace tavik_library::tavik {

/// How the library's exceptions report their messages, from their
/// constructors, before they are thrown; one process-wide setting.
enum class ReportMode {
    /// A modal dialog titled with the class name, with one "Abort" button
    /// (the default). When the dialog cannot be shown (no X server, or an
    /// error while it is shown) the message goes to the standard error
    /// stream instead, once; errors raised by that dialog itself report
    /// nothing of their own, so a report never opens a second dialog.
    dialog,
    /// Only the standard error stream, as `"\n# %s :\n%s\n\n"`.
    standard_error,
    /// Nothing: for tests and tools that must never block.
    none,
};

/// Sets the report mode for the whole process. Without a call the mode is
/// the one the environment variable TAVIK_REPORT names when the program
/// starts: `dialog`, `stderr` (ReportMode::standard_error) or `none`, so a
/// user can keep any program from opening dialogs without rebuilding it. An
/// unset or empty variable means the dialog; another value is ignored, with
/// one warning line on the standard error stream. A call always wins over
/// the variable.
///
/// Failures of files (TavikFileException) are never reported, whatever the
/// mode: the exception alone carries them.
void set_report_mode(ReportMode mode);
/// The report mode in force.
ReportMode report_mode();

/// Shows `message` under the title `class_name` as the report mode says.
void report(const char* class_name, const char* message);

/// The standard-error form of a report.
void report_to_standard_error(const char* class_name, const char* message);

}  // namespace tavik_library::tavik
