// The library's exceptions.
//
// Plain records holding a formatted 1024-character message, thrown by value.
// Constructing one formats the message (printf-style, truncated to fit) and
// reports it at once (see report.h): by default in a modal dialog, so the
// user sees the message before the exception propagates.
#pragma once

#include <cstdarg>

namespace tavik_library {

struct TavikException {
    static constexpr int message_size = 1024;
    char message[message_size] = {};

protected:
    TavikException() = default;
    // Formats into `message`, never past its end.
    void format(const char* format, va_list arguments);
};

// An argument is unusable: a null colour, an empty sprite, a bad size ...
struct TavikArgumentException : TavikException {
    explicit TavikArgumentException(const char* format, ...) __attribute__((format(printf, 2, 3)));
};

// The image the operation is called on is empty.
struct TavikInstanceException : TavikException {
    explicit TavikInstanceException(const char* format, ...) __attribute__((format(printf, 2, 3)));
};

}  // namespace tavik_library
