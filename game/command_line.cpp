/*
 * Turns the arguments into a CommandLine, reading left to right and stopping at the first --help
 * or the first mistake. Both spellings of the scale option pass through scale_from, whose 0 marks
 * a bad value, so a playing result with scale 0 means that no scale was given. Nothing is printed
 * here: the caller acts on the returned action.
 */
#include "game/command_line.h"

#include <cstring>

namespace tavik_kolvex {

const char* const usage_text =
    "Usage: tavik_kolvex [--scale N]\n"
    "\n"
    "Tavik Kolvex, the brick game: the paddle follows the mouse, a button or a\n"
    "key starts a game, Escape or Q ends the program.\n"
    "\n"
    "Options:\n"
    "  --scale N  shows the 256 x 360 game N times as large, each pixel as an\n"
    "             N x N block, for N from 1 to 8. Without it the window is as\n"
    "             large as fits in 60 % of the screen's height, and at least\n"
    "             as large as the screen's pixel density suggests.\n"
    "  --help     prints this text.\n";

namespace {

// A whole scale from 1 to 8 written as one digit, or 0.
uint32_t scale_from(const char* text) {
    // The length test turns away an empty value, "08" and "4x", so the one character left is the
    // whole number.
    if (std::strlen(text) != 1 || text[0] < '1' || text[0] > '8') return 0;
    return static_cast<uint32_t>(text[0] - '0');
}

CommandLine usage_error(const std::string& message) {
    CommandLine result;
    result.action = CommandLine::Action::usage_error;
    result.error = message;
    return result;
}

}  // namespace

CommandLine parse_command_line(int argc, const char* const* argv) {
    CommandLine result;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        const char* value = nullptr;
        if (std::strcmp(argument, "--help") == 0) {
            result.action = CommandLine::Action::help;
            return result;
        }
        if (std::strcmp(argument, "--scale") == 0) {
            if (i + 1 == argc) return usage_error("--scale needs a number from 1 to 8.");
            // Takes the next argument whatever it is, so "--scale --help" is an error about
            // "--help". The check above keeps the step inside argv.
            value = argv[++i];
        } else if (std::strncmp(argument, "--scale=", 8) == 0) {
            value = argument + 8;
        } else {
            return usage_error(std::string("unknown argument \"") + argument + "\".");
        }
        result.scale = scale_from(value);
        if (result.scale == 0) {
            return usage_error(std::string("--scale takes a number from 1 to 8, not \"") + value + "\".");
        }
    }
    return result;
}

}  // namespace tavik_kolvex
