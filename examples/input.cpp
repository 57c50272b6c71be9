// input: a small paint program. Drag with the left button to draw and with
// the right button to erase, click for a dot; R, G, B and W choose the
// colour; Escape quits.
//
// The display records every input event, in the order it happened, in a
// queue of its own: key presses and releases by key code (display/keys.h),
// button presses and releases, pointer moves, the window being closed ...
// Each event also tells where the pointer was. The program sleeps in
// wait_input() until an event comes, then takes them one by one, so a quick
// click or a fast stroke is never missed between two looks.
#include <tavik/tavik.h>

#include <optional>

using namespace tavik_library;

namespace {

void set(unsigned char* colour, unsigned char red, unsigned char green, unsigned char blue) {
    colour[0] = red, colour[1] = green, colour[2] = blue;
}

}  // namespace

int main() {
    Tavik<unsigned char> canvas(320, 240, 1, 3, 0);
    TavikDisplay display(canvas, "Input: drag to draw, R G B W colours, Escape quits");

    const unsigned char black[] = {0, 0, 0};
    unsigned char colour[] = {255, 255, 255};
    uint32_t buttons = 0;  // held: 1 left, 2 right, 4 middle
    int last_x = -1;       // where the pointer was at the last event, -1 outside
    int last_y = -1;

    bool quit = false;
    while (!quit) {
        // Sleeps until the next event (or a second has passed: nothing).
        const std::optional<TavikInputEvent> event = display.wait_input(1000);
        if (!event) {
            quit = display.is_closed;
            continue;
        }
        switch (event->kind) {
        case TavikInputKind::key_down:
            if (event->code == keys::escape) quit = true;
            if (event->code == keys::r) set(colour, 255, 40, 40);
            if (event->code == keys::g) set(colour, 40, 220, 40);
            if (event->code == keys::b) set(colour, 40, 80, 255);
            if (event->code == keys::w) set(colour, 255, 255, 255);
            break;
        case TavikInputKind::button_down:
            // A click paints a dot, however quickly the button comes up again.
            buttons |= event->code;
            if ((buttons & 3) != 0 && event->x >= 0) {
                canvas.draw_line(event->x, event->y, event->x, event->y, (buttons & 1) != 0 ? colour : black);
                display.display(canvas);
            }
            break;
        case TavikInputKind::button_up:
            buttons &= ~event->code;
            break;
        case TavikInputKind::pointer_move:
            // A line from the last position keeps the stroke whole however
            // fast the pointer moves.
            if ((buttons & 3) != 0 && event->x >= 0 && last_x >= 0) {
                canvas.draw_line(last_x, last_y, event->x, event->y, (buttons & 1) != 0 ? colour : black);
                display.display(canvas);
            }
            break;
        case TavikInputKind::close:
            quit = true;
            break;
        default:
            break;
        }
        last_x = event->x;
        last_y = event->y;
    }
    return 0;
}
