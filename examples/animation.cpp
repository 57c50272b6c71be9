// animation: sprites bouncing around a window at 50 frames a second.
// Space pauses and resumes, Escape quits.
//
// Each frame starts from a copy of the background, draws every sprite at its
// new place and hands the frame to the display. tavik::wait(20, timer) then
// sleeps until 20 ms after the previous frame's deadline, so the frame rate
// holds however long a frame took to draw, and does not drift. While the
// animation is paused nothing moves, and the program sleeps in
// display.wait() until the next key: no processor time is spent.
#include <tavik/tavik.h>

using namespace tavik_library;

namespace {

struct Sprite {
    float x, y;    // top-left corner
    float dx, dy;  // pixels per frame
};

}  // namespace

int main() {
    const int width = 320;
    const int height = 240;
    const int size = 16;  // the sprites' width and height

    // A fixed background: a plasma texture, darkened.
    Tavik<unsigned char> background(width, height, 1, 3, 0);
    tavik::srand(7);
    background.draw_plasma(0, 0, width - 1, height - 1);
    for (uint32_t i = 0; i < background.size(); ++i) background.data[i] = static_cast<unsigned char>(background.data[i] / 3);

    // A sprite is a small image; its mask (1 inside the ball, 0 around it)
    // keeps the corners from being drawn.
    const unsigned char orange[] = {255, 150, 20};
    const unsigned char one = 1;
    Tavik<unsigned char> ball(size, size, 1, 3, 0);
    Tavik<unsigned char> mask(size, size, 1, 1, 0);
    ball.draw_ellipse(size / 2, size / 2, 7.5f, 7.5f, 1, 0, orange);
    mask.draw_ellipse(size / 2, size / 2, 7.5f, 7.5f, 1, 0, &one);

    Sprite sprites[] = {{10, 20, 2.0f, 1.5f}, {150, 100, -1.5f, 2.5f}, {280, 200, -3.0f, -1.0f}};

    TavikDisplay display(background, "Animation: Space pauses, Escape quits");
    bool paused = false;
    uint32_t last_key = 0;
    while (!display.is_closed && display.key != keys::escape) {
        // A key counts once when it goes down, however long it is held.
        const uint32_t key = display.key;
        if (key == keys::space && last_key != keys::space) paused = !paused;
        last_key = key;
        if (paused) {
            display.wait();
            // The schedule starts again from the frame after the pause.
            display.frame_timer = 0;
            continue;
        }

        Tavik<unsigned char> frame(background);
        for (Sprite& s : sprites) {
            s.x += s.dx;
            s.y += s.dy;
            // Bounce off the edges.
            if (s.x < 0 || s.x > width - size) s.dx = -s.dx, s.x += 2 * s.dx;
            if (s.y < 0 || s.y > height - size) s.dy = -s.dy, s.y += 2 * s.dy;
            frame.draw_image(ball, mask, static_cast<int>(s.x), static_cast<int>(s.y));
        }
        display.display(frame);
        tavik::wait(20, display.frame_timer);
    }
    return 0;
}
