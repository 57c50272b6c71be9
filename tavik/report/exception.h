// The library's exceptions.
#pragma once

/// \file
/// The library's exceptions: TavikException and its kinds.

#include <cstdarg>
#include <exception>

namespace tavik_library {

/// The base of the library's exceptions: a record holding a formatted
/// message, thrown by value. Constructing one formats the message and
/// reports it at once (set_report_mode()): by default in a modal dialog, so
/// the user sees it before the exception propagates. A program's generic
/// std::exception handler catches it too.
struct TavikException : std::exception {
    /// Room for the message, its terminating null included.
    static constexpr int message_size = 1024;
    /// The message, printf-formatted and truncated to fit.
    char message[message_size] = {};

    /// The message.
    const char* what() const noexcept override { return message; }

protected:
    /// An empty message, for the derived classes to format().
    TavikException() = default;
    /// Formats into `message`, never past its end.
    void format(const char* format, va_list arguments);
};

/// An argument is unusable: a null colour, an empty sprite, a bad size ...
struct TavikArgumentException : TavikException {
    /// Formats the message printf-style and reports it.
    explicit TavikArgumentException(const char* format, ...) __attribute__((format(printf, 2, 3)));

protected:
    /// An empty message that reports nothing, for a derived class that
    /// formats its own.
    TavikArgumentException() = default;
};

/// A file could not be read or written: missing, unreadable, not an image,
/// truncated, corrupt, too large, or not writable. That is an outcome a
/// program expects and handles itself, not a programming error, so the
/// exception alone carries the message: its constructor shows no dialog and
/// prints nothing, whatever the report mode. Derived from
/// TavikArgumentException, so a handler of that class catches it too.
struct TavikFileException : TavikArgumentException {
    /// Formats the message printf-style; reports nothing.
    explicit TavikFileException(const char* format, ...) __attribute__((format(printf, 2, 3)));
};

/// The image the operation is called on is empty.
struct TavikInstanceException : TavikException {
    /// Formats the message printf-style and reports it.
    explicit TavikInstanceException(const char* format, ...) __attribute__((format(printf, 2, 3)));
};

}  // namespace tavik_library
