// offscreen: a program with no screen at all, as a server or a test runs it.
// It draws a badge, shows it on the headless backend, plays a user's click
// on it, and saves what the window then shows as a picture:
//
//   offscreen [FILE]    FILE ends in .png, .jpg, .ppm ... (default badge.png)
//
// The headless backend is an in-memory screen: displays open their windows
// on it unchanged, a program can act as the user (click, press keys, move
// the pointer), and what each window shows can be read back. No X server or
// other window system is needed, so this runs anywhere.
#include <tavik/tavik.h>

#include <cstdio>
#include <exception>

using namespace tavik_library;

int main(int argc, char** argv) {
    const char* file = argc > 1 ? argv[1] : "badge.png";
    // With no one to see a dialog, errors go to the standard error stream.
    tavik::set_report_mode(tavik::ReportMode::standard_error);

    // Every display opened from now on lives on the in-memory screen.
    platform::headless::select(640, 480);

    const unsigned char blue[] = {30, 60, 140};
    const unsigned char gold[] = {240, 190, 40};
    const unsigned char white[] = {255, 255, 255};
    Tavik<unsigned char> badge(200, 120, 1, 3, 0);
    // A gold border four pixels wide around a blue field.
    badge.draw_rectangle(0, 0, 199, 119, gold).draw_rectangle(4, 4, 195, 115, blue);
    badge.draw_text("Rendered offscreen", 12, 12, white, nullptr, 13);

    try {
        TavikDisplay display(badge, "Badge");
        platform::headless::HeadlessWindow* window = platform::headless::window_of(display);

        // Act as the user: a left click at (100, 70). The call returns once
        // the display's window thread has recorded it, so the fields below
        // already hold the click.
        window->move_pointer(100, 70);
        window->press_button(platform::headless::left);
        if ((display.button & 1) != 0) {
            badge.draw_ellipse(display.mouse_x, display.mouse_y, 20, 20, 1, 0, gold);
            display.display(badge);
        }
        window->release_button(platform::headless::left);

        // What the window shows now, as an image, written to the file.
        display.get_snapshot().save(file);
    } catch (const TavikFileException& failure) {
        // A file that cannot be written is the program's to tell.
        std::fprintf(stderr, "offscreen: %s\n", failure.what());
        return 1;
    } catch (const std::exception&) {
        // The message was reported when the exception was made.
        return 1;
    }
    std::printf("offscreen: saved %s\n", file);
    return 0;
}
