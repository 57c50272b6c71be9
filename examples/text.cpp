// text: shaped text in an outline font and anti-aliased vector shapes. It
// draws a paragraph in Czech, Greek and Arabic beside a small figure, saves
// the picture and shows it in a window until the window is closed or a key
// is pressed:
//
//   text [FILE]    FILE ends in .png, .jpg, .ppm ... (default text.png)
#include <tavik/tavik.h>

#include <cmath>
#include <cstdio>
#include <exception>

using namespace tavik_library;

int main(int argc, char** argv) {
    const char* file = argc > 1 ? argv[1] : "text.png";
    Tavik<unsigned char> picture(560, 300, 1, 3, 0);
    const unsigned char paper[] = {250, 246, 236};
    const unsigned char ink[] = {30, 30, 40};
    const unsigned char red[] = {200, 50, 40};
    const unsigned char blue[] = {40, 90, 190};
    const unsigned char gold[] = {235, 180, 30};
    picture.draw_rectangle(0, 0, 559, 299, paper);

    try {
        // fontconfig finds an installed font by family and style; sizes are
        // in pixels per em.
        const TavikFont body = TavikFont::from_name("DejaVu Sans", "Book", 16);
        const TavikFont title = TavikFont::from_name("DejaVu Sans", "Bold", 24);
        picture.draw_text("Three scripts, one font", 20, 16, title, ink);
        // UTF-8 in, shaped out: Czech accents, Greek, and Arabic, which runs
        // right to left and joins its letters. "\n" starts a new line.
        picture.draw_text("Příliš žluťoučký kůň úpěl ďábelské ódy.\n"
                          "Ζαφείρι δέξου πάγκαλο, βαθῶν ψυχῆς τὸ σῆμα.\n"
                          "نص حكيم له سر قاطع وذو شأن عظيم",
                          20, 60, body, ink);
        // Right-aligned at x = 540, on a background box.
        picture.draw_text("مرحبا بالعالم", 540, 140, body, paper, blue, 1.0f, TavikTextAlign::right);
    } catch (const std::exception&) {
        return 1;  // reported when the exception was made
    }

    // The figure: coordinates are in pixels and may fall between them; the
    // edges are anti-aliased by the exact area each pixel has inside.
    const float cx = 140, cy = 220;
    picture.draw_smooth_circle(cx, cy, 55, gold).draw_smooth_circle_outline(cx, cy, 55, 3, ink);
    TavikPoint star[10];
    for (int i = 0; i < 10; ++i) {
        const float r = i % 2 ? 18.0f : 45.0f, a = float(i) * 0.6283185f - 1.5707963f;
        star[i] = {cx + r * std::cos(a), cy + r * std::sin(a)};
    }
    picture.draw_smooth_polygon(star, 10, red, 0.85f);
    const TavikPoint wave[] = {{240, 260}, {280, 200}, {320, 260}, {360, 200}, {400, 260}};
    picture.draw_smooth_polyline(wave, 5, blue, 1.0f, TavikStroke{7, TavikLineCap::round, TavikLineJoin::round});
    picture.draw_smooth_rounded_rectangle_outline(420, 190, 540, 280, 14, 4, ink);
    picture.draw_smooth_ellipse(480, 235, 45, 16, -0.5f, red, 0.6f);

    try {
        picture.save(file);
        std::printf("text: saved %s\n", file);
        TavikDisplay display(picture, "Text");
        while (!display.is_closed && display.key == 0) display.wait();
    } catch (const std::exception&) {
        return 1;
    }
    return 0;
}
