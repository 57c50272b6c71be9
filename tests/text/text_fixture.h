// Shared by the text tests: the test fonts (DejaVu Sans, Debian's
// fonts-dejavu-core, and Lohit Devanagari), running a program for its output, and images as rows.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/process.h"
#include "tavik/image/image.h"
#include "tavik/text/font.h"

namespace tavik_test {

inline const char* const dejavu_sans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// DejaVu Sans has no Devanagari; Debian's fonts-lohit-deva does.
inline const char* const lohit_devanagari = "/usr/share/fonts/truetype/lohit-devanagari/Lohit-Devanagari.ttf";

// The standard output of a program, which must exit with 0.
inline std::string program_output(const std::vector<std::string>& command,
                                  const std::vector<std::string>& environment = {}) {
    ChildProcess child(command, environment);
    child.wait_for_exit();
    EXPECT_EQ(child.exit_code(), 0) << command[0] << ": " << child.standard_error();
    return child.standard_output();
}

}  // namespace tavik_test
