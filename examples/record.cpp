// record: draws a moving ball in a window, takes what the window shows each
// frame, and saves the 100 frames as an animation:
//
//   record [FILE]    FILE ends in .gif or .webp (default record.gif)
//
// It runs on the headless backend, so it needs no screen; replace the
// select() call by nothing to watch it in a real window.
#include <tavik/tavik.h>

#include <cmath>
#include <cstdio>
#include <exception>

using namespace tavik_library;

int main(int argc, char** argv) {
    const char* file = argc > 1 ? argv[1] : "record.gif";
    tavik::set_report_mode(tavik::ReportMode::standard_error);
    platform::headless::select(640, 480);

    const unsigned char sky[] = {20, 30, 60};
    const unsigned char ball[] = {250, 200, 40};
    const uint32_t frame_count = 100, frame_ms = 40;
    try {
        Tavik<unsigned char> picture(160, 120, 1, 3, 0);
        TavikDisplay display(picture, "Recording");
        TavikList<unsigned char> frames;
        TavikAnimation animation;
        for (uint32_t i = 0; i < frame_count; ++i) {
            const double t = 2 * 3.14159265358979 * i / frame_count;
            picture.draw_rectangle(0, 0, 159, 119, sky);
            picture.draw_ellipse(80 + static_cast<int>(60 * std::cos(t)), 60 + static_cast<int>(40 * std::sin(2 * t)),
                                 10, 10, 1, 0, ball);
            display.display(picture);
            // What the window shows, appended to the list.
            frames.insert(display.get_snapshot(), frames.size);
            animation.delays_ms.push_back(frame_ms);
        }
        // WebP frames lossless, as GIF's are where they have few colours.
        TavikSaveOptions options;
        options.webp_lossless = true;
        frames.save(file, options, &animation);
    } catch (const std::exception&) {
        return 1;  // the message was reported when the exception was made
    }
    std::printf("record: saved %u frames to %s\n", frame_count, file);
    return 0;
}
