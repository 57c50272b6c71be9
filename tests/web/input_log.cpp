// Every input event of a 64 x 48 display, one line each on the standard
// output, until Escape: what the web tests read back from the page.
//   key_down CODE MODIFIERS [repeat] | key_up CODE MODIFIERS | text UTF-8 |
//   button_down CODE X Y | button_up CODE X Y | wheel DELTA | move X Y |
//   resize WIDTH HEIGHT | close
// M moves the pointer to (10, 10) with set_mouse(). The argument
// "fullscreen" opens the display full screen; "WIDTHxHEIGHT" sets its size.
// A size no canvas can hold is refused: the program prints "refused" and
// exits with status 4.
#include <cstdio>
#include <optional>
#include <cstring>

#include "tavik/display/display.h"
#include "tavik/image/image.h"
#include "tavik/report/exception.h"
#include "tavik/report/report.h"

int main(int argc, char** argv) {
    using namespace tavik_library;
    bool fullscreen = false;
    unsigned width = 64, height = 48;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "fullscreen") == 0) fullscreen = true;
        std::sscanf(argv[i], "%ux%u", &width, &height);
    }
    Tavik<unsigned char> picture(width, height, 1, 3, 40);
    tavik::set_report_mode(tavik::ReportMode::none);
    std::optional<TavikDisplay> opened;
    try {
        opened.emplace(picture, "Input log", 0, 3, fullscreen);
    } catch (const TavikArgumentException&) {
        std::puts("refused");
        return 4;
    }
    TavikDisplay& display = *opened;
    std::puts("ready");
    std::fflush(stdout);
    for (;;) {
        const std::optional<TavikInputEvent> event = display.wait_input(1000);
        if (!event) {
            if (display.is_closed) return 3;
            continue;
        }
        switch (event->kind) {
        case TavikInputKind::key_down:
            std::printf("key_down %u %u%s\n", event->code, event->modifiers, event->repeat ? " repeat" : "");
            break;
        case TavikInputKind::key_up: std::printf("key_up %u %u\n", event->code, event->modifiers); break;
        case TavikInputKind::text: std::printf("text %s\n", event->text); break;
        case TavikInputKind::button_down: std::printf("button_down %u %d %d\n", event->code, event->x, event->y); break;
        case TavikInputKind::button_up: std::printf("button_up %u %d %d\n", event->code, event->x, event->y); break;
        case TavikInputKind::wheel: std::printf("wheel %d\n", event->delta); break;
        case TavikInputKind::pointer_move: std::printf("move %d %d\n", event->x, event->y); break;
        case TavikInputKind::resize: std::printf("resize %u %u\n", event->width, event->height); break;
        case TavikInputKind::close: std::puts("close"); break;
        default: break;
        }
        std::fflush(stdout);
        if (event->kind == TavikInputKind::key_down && event->code == 77) display.set_mouse(10, 10);
        if (event->kind == TavikInputKind::key_up && event->code == 27) return 0;
    }
}
