// The game's command line: `--scale N` (or `--scale=N`) and `--help`.
#pragma once

#include <cstdint>
#include <string>

namespace tavik_kolvex {

struct CommandLine {
    enum class Action { play, help, usage_error };
    Action action = Action::play;
    // 1 to 8 as asked, or 0: the scale that suits the screen.
    uint32_t scale = 0;
    // What is wrong with the command line, for a usage error.
    std::string error;
};

// Reads the arguments after the program's name. An argument that is not an
// option of the game is a usage error, and so is a scale that is not a whole
// number from 1 to 8.
CommandLine parse_command_line(int argc, const char* const* argv);

// What --help prints, and what follows a usage error's message.
extern const char* const usage_text;

}  // namespace tavik_kolvex
