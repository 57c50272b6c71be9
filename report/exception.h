// The library's exceptions.
//
// Records holding a formatted 1024-character message, thrown by value.
// Constructing one formats the message (printf-style, truncated to fit) and
// reports it at once (see report.h): by default in a modal dialog, so the
// user sees the message before the exception propagates. They derive from
// std::exception, whose what() returns the message, so a program's generic
// handler catches them too.
#pragma once

#include <cstdarg>
#include <exception>

namespace tavik_library {

struct TavikException : std::exception {
    static constexpr int message_size = 1024;
    char message[message_size] = {};

    const char* what() const noexcept override { return message; }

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
