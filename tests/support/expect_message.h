// Checks that a statement throws one of the library's exceptions with an
// exact message.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tavik/report/exception.h"

// Runs `statement`; returns the message of the `Exception` it throws, or
// records a failure and returns "<no exception>".
#define TAVIK_THROWN_MESSAGE(statement, Exception)                                     \
    ([&]() -> std::string {                                                            \
        try {                                                                          \
            statement;                                                                 \
        } catch (const Exception& caught) {                                            \
            return caught.message;                                                     \
        }                                                                              \
        ADD_FAILURE() << "expected " #Exception " from: " #statement;                  \
        return "<no exception>";                                                       \
    }())

#define EXPECT_TAVIK_THROW(statement, Exception, expected_message) \
    EXPECT_EQ(TAVIK_THROWN_MESSAGE(statement, Exception), std::string(expected_message))

// The "%p" text of a pointer, as the library's messages print it.
inline std::string pointer_text(const void* pointer) {
    char text[32];
    std::snprintf(text, sizeof text, "%p", pointer);
    return text;
}
