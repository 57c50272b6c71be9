// hello: the first program. It draws shapes and text into an image and shows
// the image in a window until the user closes the window.
#include <tavik/tavik.h>

using namespace tavik_library;

int main() {
    // An image has a width, a height, a depth (1 for a flat picture) and a
    // number of channels (3: red, green, blue). This one starts all black.
    Tavik<unsigned char> picture(320, 200, 1, 3, 0);

    // A colour is one value per channel, handed over by pointer.
    const unsigned char night[] = {20, 30, 70};
    const unsigned char sun[] = {255, 210, 0};
    const unsigned char roof[] = {190, 40, 40};
    const unsigned char white[] = {255, 255, 255};

    // Rectangles go from one corner to the other, both included; this one
    // covers the whole picture.
    picture.draw_rectangle(0, 0, 319, 199, night);
    // A filled ellipse: centre, the two radii, and the direction (1, 0) of
    // the first radius. Equal radii make a circle.
    picture.draw_ellipse(260, 50, 30, 30, 1, 0, sun);
    picture.draw_rectangle(30, 130, 130, 190, roof);
    // Drawing operations return the image, so calls can be chained.
    picture.draw_line(0, 195, 319, 195, white).draw_line(0, 196, 319, 196, white);
    // Text in the built-in font nearest to 24 pixels tall; a null background
    // leaves the pixels between the letters as they were.
    picture.draw_text("Hello, Tavik!", 20, 40, white, nullptr, 24);

    // The display opens a window of the picture's size and shows it. Its own
    // thread records what the user does; wait() sleeps until something
    // happens, so this loop takes no processor time while nothing does.
    TavikDisplay display(picture, "Hello");
    while (!display.is_closed) display.wait();
    return 0;
}
