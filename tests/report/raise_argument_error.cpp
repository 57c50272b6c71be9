// A program that meets an argument error with the report mode at its
// default, so the dialog opens on the X server that DISPLAY names. It prints
// the message of the exception that reaches it, once the dialog is answered.
#include <cstdio>

#include "tavik/display/display.h"
#include "tavik/report/exception.h"

int main() {
    using namespace tavik_library;
    try {
        TavikDisplay display;
        display.resize(0, 10);
    } catch (const TavikArgumentException& caught) {
        std::printf("caught: %s\n", caught.message);
        return 0;
    }
    std::printf("nothing was thrown\n");
    return 1;
}
