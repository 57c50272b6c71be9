// viewer: shows a PNG or JPEG file in a window, scaled to fit.
//
//   viewer FILE
//
// The window opens at the picture's size, or smaller, keeping its shape,
// when the picture would not fit in three quarters of the screen. Resize
// the window and the picture is fitted to the new size, centred on grey.
// Escape or closing the window quits.
#include <tavik/tavik.h>

#include <algorithm>
#include <cstdio>
#include <exception>

using namespace tavik_library;

namespace {

// The picture scaled to fit a width x height box, keeping its shape and
// centred on grey. Scaling down uses linear interpolation (3), which keeps
// fine detail more honest than picking nearest pixels.
Tavik<unsigned char> fitted(const Tavik<unsigned char>& picture, uint32_t width, uint32_t height) {
    const double scale = std::min(double(width) / picture.width, double(height) / picture.height);
    const int w = std::max(1, int(picture.width * scale));
    const int h = std::max(1, int(picture.height * scale));
    Tavik<unsigned char> frame(width, height, 1, 3, 48);
    frame.draw_image(picture.get_resize(w, h, 1, 3, 3), int(width - w) / 2, int(height - h) / 2);
    return frame;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: viewer FILE\n");
        return 2;
    }
    // A command-line program: errors go to the standard error stream, not
    // to a dialog.
    tavik::set_report_mode(tavik::ReportMode::standard_error);
    try {
        // load() tells PNG from JPEG by the file's first bytes; a grey or
        // grey-and-alpha picture becomes three channels for the window
        // (get_resize repeats its one channel; alpha is left out).
        Tavik<unsigned char> picture = Tavik<unsigned char>::get_load(argv[1]);
        if (picture.channels != 3) picture = picture.get_shared_channel(0).get_resize(-100, -100, 1, 3, 1);

        // Three quarters of the screen at most, the picture's shape kept.
        const uint32_t room_width = std::max(1u, TavikDisplay::screen_width() * 3 / 4);
        const uint32_t room_height = std::max(1u, TavikDisplay::screen_height() * 3 / 4);
        const double scale = std::min({1.0, double(room_width) / picture.width, double(room_height) / picture.height});
        const uint32_t width = std::max(1u, uint32_t(picture.width * scale));
        const uint32_t height = std::max(1u, uint32_t(picture.height * scale));

        TavikDisplay display(fitted(picture, width, height), argv[1]);
        display.set_title("%s (%u x %u)", argv[1], picture.width, picture.height);
        while (!display.is_closed && display.key != keys::escape) {
            display.wait();
            if (display.is_resized) {
                // The user gave the window a new size: the buffer takes it,
                // and the picture is fitted again.
                const uint32_t new_width = display.window_width, new_height = display.window_height;
                display.resize(int(new_width), int(new_height), false);
                display.display(fitted(picture, new_width, new_height));
            }
        }
    } catch (const TavikFileException& failure) {
        // A file that cannot be read is the program's to tell.
        std::fprintf(stderr, "viewer: %s\n", failure.what());
        return 1;
    } catch (const std::exception&) {
        // The message was reported when the exception was made.
        return 1;
    }
    return 0;
}
