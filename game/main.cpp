// Tavik Kolvex: the brick game. Takes no arguments.
#include <cstdio>

#include "game/frame_loop.h"
#include "report/exception.h"

int main() {
    try {
        return tavik_kolvex::run_game();
    } catch (const tavik_library::TavikException&) {
        // The exception has reported its message (in a dialog, or on the
        // standard error stream when no dialog can be shown) before it was
        // thrown; the program only ends with a failure status.
        return 1;
    }
}
