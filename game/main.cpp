// Tavik Kolvex: the brick game. Its one option sets the window's scale.
#include <cstdio>

#include "game/command_line.h"
#include "game/frame_loop.h"
#include "tavik/report/exception.h"

int main(int argc, char** argv) {
    const tavik_kolvex::CommandLine command = tavik_kolvex::parse_command_line(argc, argv);
    switch (command.action) {
    case tavik_kolvex::CommandLine::Action::help:
        std::fputs(tavik_kolvex::usage_text, stdout);
        return 0;
    case tavik_kolvex::CommandLine::Action::usage_error:
        std::fprintf(stderr, "tavik_kolvex: %s\n\n%s", command.error.c_str(), tavik_kolvex::usage_text);
        return 2;
    case tavik_kolvex::CommandLine::Action::play:
        break;
    }
    try {
        return tavik_kolvex::run_game(command.scale);
    } catch (const tavik_library::TavikException&) {
        // The exception has reported its message (in a dialog, or on the
        // standard error stream when no dialog can be shown) before it was
        // thrown; the program only ends with a failure status.
        return 1;
    }
}
