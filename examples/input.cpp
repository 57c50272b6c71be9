// input: a small paint program. Drag with the left button to draw and with
// the right button to erase; R, G, B and W choose the colour; Escape quits.
//
// The display's window thread keeps a set of fields up to date: the pointer
// (mouse_x, mouse_y, -1 when it is outside the window), the buttons held
// (button: 1 left, 2 right, 4 middle), the key held (key, a Windows
// virtual-key code: 'A' to 'Z' are the capital letters' codes, Escape is 27)
// and is_closed. The program reads them whenever it likes.
#include <tavik.h>

using namespace tavik_library;

int main() {
    Tavik<unsigned char> canvas(320, 240, 1, 3, 0);
    TavikDisplay display(canvas, "Input: drag to draw, R G B W colours, Escape quits");

    const unsigned char black[] = {0, 0, 0};
    unsigned char colour[] = {255, 255, 255};
    int last_x = -1;  // where the stroke being drawn was at the last look
    int last_y = -1;

    while (!display.is_closed && display.key != 27) {
        // Sleeps until the user does something.
        display.wait();

        switch (display.key) {
        case 'R': colour[0] = 255, colour[1] = 40, colour[2] = 40; break;
        case 'G': colour[0] = 40, colour[1] = 220, colour[2] = 40; break;
        case 'B': colour[0] = 40, colour[1] = 80, colour[2] = 255; break;
        case 'W': colour[0] = colour[1] = colour[2] = 255; break;
        }

        const int x = display.mouse_x;
        const int y = display.mouse_y;
        const uint32_t buttons = display.button;
        if ((buttons & 3) != 0 && x >= 0 && y >= 0) {
            // A line from the last position keeps the stroke whole however
            // fast the pointer moves.
            const unsigned char* paint = (buttons & 1) != 0 ? colour : black;
            if (last_x < 0) last_x = x, last_y = y;
            canvas.draw_line(last_x, last_y, x, y, paint);
            last_x = x;
            last_y = y;
            display.display(canvas);
        } else {
            last_x = last_y = -1;
        }
    }
    return 0;
}
