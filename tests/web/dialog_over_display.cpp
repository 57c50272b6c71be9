// An argument error met while a display is open, with the report mode at its
// default: the dialog opens on a canvas of its own beside the display's. The
// program prints the exception's message once the dialog is answered.
#include <cstdio>

#include "tavik/display/display.h"
#include "tavik/image/image.h"
#include "tavik/report/exception.h"

int main() {
    using namespace tavik_library;
    Tavik<unsigned char> picture(64, 48, 1, 3, 90);
    TavikDisplay display(picture, "Dialog over a display");
    try {
        display.resize(0, 10);
    } catch (const TavikArgumentException& caught) {
        std::printf("caught: %s\n", caught.message);
        return 0;
    }
    std::printf("nothing was thrown\n");
    return 1;
}
