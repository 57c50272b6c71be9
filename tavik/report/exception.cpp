/*
 * Builds exception messages from printf-style arguments. The argument and instance constructors
 * then hand the finished text to tavik::report(), so the report runs while the exception is still
 * being constructed, before it can be thrown; the file constructor only formats.
 */
#include "tavik/report/exception.h"

#include <cstdio>

#include "tavik/report/report.h"

namespace tavik_library {

void TavikException::format(const char* format, va_list arguments) {
    message[0] = 0;
    std::vsnprintf(message, message_size, format, arguments);
}

TavikArgumentException::TavikArgumentException(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    TavikException::format(format, arguments);
    va_end(arguments);
    tavik::report("TavikArgumentException", message);
}

TavikInstanceException::TavikInstanceException(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    TavikException::format(format, arguments);
    va_end(arguments);
    tavik::report("TavikInstanceException", message);
}

// The base is built by its protected default constructor, which leaves the message empty and
// reports nothing.
TavikFileException::TavikFileException(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    TavikException::format(format, arguments);
    va_end(arguments);
}

}  // namespace tavik_library
