// Draws the pictures of the API reference: one small image for each drawing
// member of Tavik<unsigned char>, named after it, into the folder given:
//   tavik_doc_pictures FOLDER
// The docs build runs it before Doxygen, which shows each picture in its
// member's entry (docs/pictures/pictures.dox).
#include <tavik/tavik.h>

#include <cmath>
#include <cstdio>
#include <string>

using namespace tavik_library;
using Image = Tavik<unsigned char>;

namespace {

// Each colour holds three values because the canvas has three channels, and the drawing calls read
// one value per channel through the pointer.
const unsigned char paper[] = {250, 247, 240};
const unsigned char ink[] = {35, 38, 52};
const unsigned char red[] = {205, 60, 45};
const unsigned char blue[] = {45, 100, 200};
const unsigned char gold[] = {236, 178, 38};
const unsigned char green[] = {60, 160, 90};

// Both corners are included, so 159 and 95 cover all of the 160 by 96 image. Each call returns a
// fresh image, so no picture carries marks from the one before.
Image canvas() { return Image(160, 96, 1, 3, 0).draw_rectangle(0, 0, 159, 95, paper); }

// Set once in main before the first save, which builds its path from it.
std::string folder;
void save(const Image& image, const char* name) { image.save((folder + "/" + name + ".png").c_str()); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tavik_doc_pictures FOLDER\n");
        return 2;
    }
    folder = argv[1];
    // Set ahead of the font lookup and all drawing, so that an error in any of them is reported on
    // the standard error stream.
    tavik::set_report_mode(tavik::ReportMode::standard_error);
    const TavikFont font = TavikFont::from_name("DejaVu Sans", "Book", 13);

    // Sprites: a gradient ball drawn three times, the last through a mask
    // and at half opacity.
    Image sprite(36, 36, 1, 3, 0);
    for (uint32_t y = 0; y < 36; ++y) {
        for (uint32_t x = 0; x < 36; ++x) {
            // Channels are stored as whole planes: element (x, y) of channel k is at k * 1296 + y
            // * 36 + x. Channel 0 runs from 40 at the top left to 40 + 140 + 70 = 250 at the
            // bottom right.
            for (uint32_t k = 0; k < 3; ++k) sprite.data[k * 36 * 36 + y * 36 + x] = uint8_t(40 + 4 * x + 2 * y + 30 * k);
        }
    }
    Image mask(36, 36, 1, 1, 0);
    mask.draw_smooth_circle(18, 18, 17, &paper[0]);  // any non-zero value: the mask's first channel
    // The smooth edge leaves values between 0 and 250, and this cut makes the mask strictly 0 or
    // 1. The disc's value has to lie above 128, or the whole mask would become 0.
    for (uint64_t i = 0; i < mask.size(); ++i) mask.data[i] = mask.data[i] > 128 ? 1 : 0;
    // Without a mask the full 36 by 36 square is pasted; the next picture passes the mask, so only
    // the disc lands.
    save(canvas().draw_image(sprite, 14, 30).draw_image(sprite, 62, 30, 0, 0, 0.5f), "draw_image");
    save(canvas().draw_image(sprite, mask, 30, 30).draw_image(sprite, mask, 90, 30, 0, 0, 0.5f), "draw_image_mask");

    save(canvas().draw_rectangle(15, 15, 90, 60, blue).draw_rectangle(60, 35, 145, 80, red, 0.6f), "draw_rectangle");
    save(canvas().draw_ellipse(55, 48, 40, 20, 1, 0.5f, gold).draw_ellipse(110, 48, 30, 30, 1, 0, blue, 0.7f),
         "draw_ellipse");
    Image lines = canvas();
    for (int i = 0; i < 8; ++i) lines.draw_line(10, 10 + 10 * i, 150, 85 - 8 * i, i % 2 ? blue : ink, i % 3 ? 0xFFFFFFFFu : 0xAAAAAAAAu);
    save(lines, "draw_line");
    save(canvas().draw_text("Bitmap font\nGame Over !", 10, 20, ink, nullptr, 16), "draw_text");
    save(canvas().draw_plasma(0, 0, 159, 95), "draw_plasma");

    // The anti-aliased shapes.
    Image line = canvas();
    const TavikLineCap caps[] = {TavikLineCap::butt, TavikLineCap::round, TavikLineCap::square};
    for (int i = 0; i < 3; ++i) {
        line.draw_smooth_line(30, 22.0f + 26 * float(i), 130, 12.0f + 26 * float(i), blue, 1, TavikStroke{11, caps[i]});
        // The thin line repeats the same end points on top, showing how far each cap reaches
        // beyond them.
        line.draw_smooth_line(30, 22.0f + 26 * float(i), 130, 12.0f + 26 * float(i), gold, 1, TavikStroke{1});
    }
    save(line, "draw_smooth_line");
    Image polyline = canvas();
    const TavikLineJoin joins[] = {TavikLineJoin::miter, TavikLineJoin::round, TavikLineJoin::bevel};
    for (int i = 0; i < 3; ++i) {
        const float x = 12 + 50 * float(i);
        const TavikPoint points[] = {{x, 80}, {x + 18, 18}, {x + 36, 80}};
        polyline.draw_smooth_polyline(points, 3, i == 1 ? red : blue, 1, TavikStroke{9, TavikLineCap::butt, joins[i]});
    }
    save(polyline, "draw_smooth_polyline");
    TavikPoint star[5];
    for (int i = 0; i < 5; ++i) {
        // Steps of 144 degrees from the top, (40, 16), visit every second corner, so the outline
        // crosses itself and winds twice around its centre.
        const float a = float(i) * 4 * 3.14159265f / 5 - 1.5707963f;
        star[i] = {40 + 34 * std::cos(a), 50 + 34 * std::sin(a)};
    }
    Image polygon = canvas();
    polygon.draw_smooth_polygon(star, 5, red, 1, TavikFillRule::non_zero);
    // Moves the points in place, so the first star must already be drawn. Even-odd leaves the
    // centre of this one open, where non-zero filled it.
    for (TavikPoint& p : star) p.x += 78;
    polygon.draw_smooth_polygon(star, 5, blue, 1, TavikFillRule::even_odd);
    save(polygon, "draw_smooth_polygon");
    const TavikPoint rings[] = {{20, 10}, {140, 10}, {140, 86}, {20, 86}, {50, 28}, {110, 28}, {110, 68}, {50, 68}};
    // Splits the flat point list into two contours of four. Both run the same way round, so the
    // inner one is a hole only under the even-odd rule.
    const uint32_t sizes[] = {4, 4};
    save(canvas().draw_smooth_polygon(rings, sizes, 2, green, 1, TavikFillRule::even_odd), "draw_smooth_polygon_contours");
    save(canvas().draw_smooth_ellipse(80, 48, 62, 22, 0.35f, gold).draw_smooth_ellipse(80, 48, 30, 10, -0.6f, blue, 0.7f),
         "draw_smooth_ellipse");
    save(canvas().draw_smooth_ellipse_outline(80, 48, 60, 24, 0.35f, 3, ink).draw_smooth_ellipse_outline(80, 48, 30, 12, -0.6f, 1, red),
         "draw_smooth_ellipse_outline");
    save(canvas().draw_smooth_circle(55, 48, 34, blue).draw_smooth_circle(105, 48, 34, gold, 0.7f), "draw_smooth_circle");
    Image circles = canvas();
    // Radii grow from 8 to 40 and thickness from 0.6 to 3, so the largest ring still fits the 96
    // rows.
    for (int i = 1; i <= 5; ++i) circles.draw_smooth_circle_outline(80, 48, 8.0f * float(i), 0.6f * float(i), ink);
    save(circles, "draw_smooth_circle_outline");
    // The inner box is 36 high, so its radius of 40 exceeds half the height and the picture also
    // shows how an oversized radius comes out.
    save(canvas().draw_smooth_rounded_rectangle(14, 14, 146, 82, 16, green).draw_smooth_rounded_rectangle(40, 30, 120, 66, 40, paper),
         "draw_smooth_rounded_rectangle");
    save(canvas().draw_smooth_rounded_rectangle_outline(14, 14, 146, 82, 16, 4, blue).draw_smooth_rounded_rectangle_outline(40, 30, 120, 66, 6, 1.5f, red),
         "draw_smooth_rounded_rectangle_outline");
    Image text = canvas();
    // With centre alignment, 80 is the middle of the 160 wide canvas. The lines cover Latin, Greek
    // and right-to-left Arabic.
    text.draw_text("Dobrý den\nΚαλημέρα\nمرحبا بالعالم", 80, 10, font, ink, nullptr, 1, TavikTextAlign::center);
    save(text, "draw_text_font");
    std::printf("tavik_doc_pictures: pictures in %s\n", folder.c_str());
    return 0;
}
