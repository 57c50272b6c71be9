/*
 * Draws a modal dialog box as one picture, shows it in a display and blocks until a button is
 * chosen or the window closes. The path runs one way: labels become button pictures in three
 * looks, their common size and the message and logo sizes give a layout, and the layout gives a
 * canvas with the buttons in their normal look. The event loop then only copies that canvas and
 * draws one changed button over it. Button index i means the same button in the labels, the
 * picture lists, the layout and the returned value. The one state shared between calls is the
 * atomic observer, which gets the display before the loop starts.
 */
#include "tavik/report/dialog.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <optional>

#include "tavik/display/display.h"
#include "tavik/display/keys.h"
#include "tavik/display/timing.h"
#include "tavik/image/list.h"
#include "tavik/report/dialog_p.h"
#include "tavik/report/exception.h"
#include "tavik/report/logo.h"

namespace tavik_library::tavik {

namespace {

using Image = Tavik<unsigned char>;

// Null means nobody is watching. It is atomic so that one thread may set it while another opens a
// dialog.
std::atomic<detail::DialogObserver> observer{nullptr};

const unsigned char black[3] = {0, 0, 0};
const unsigned char face[3] = {200, 200, 200};
const unsigned char white[3] = {255, 255, 255};
const unsigned char grey[3] = {150, 150, 150};

constexpr uint32_t dotted = 0xAAAAAAAAu;
constexpr uint32_t font_height = 13;
constexpr int spacing = 12;  // between the buttons, and around the contents
// Ties together the six label parameters of dialog(), the array make_buttons() accepts and
// Layout::button_x; they have to change together.
constexpr int max_buttons = 6;


// Black text on the face colour, in an image just large enough for it.
Image text_image(const char* text) {
    Image image;
    image.draw_text(text, 0, 0, black, face, font_height, 1.0f);
    return image;
}

// The raised look: white along the top and left edges, black along the bottom and right, with a
// grey line just inside the black. Corners are inclusive, hence w - 1 and h - 1, and where lines
// meet the later one decides the pixel.
Image normal_face(int w, int h) {
    Image image(w, h, 1, 3);
    image.draw_rectangle(0, 0, w - 1, h - 1, face);
    image.draw_line(0, 0, w - 1, 0, white).draw_line(0, h - 1, 0, 0, white);
    image.draw_line(w - 1, 0, w - 1, h - 1, black).draw_line(w - 1, h - 1, 0, h - 1, black);
    image.draw_line(1, h - 2, w - 2, h - 2, grey).draw_line(w - 2, h - 2, w - 2, 1, grey);
    return image;
}

// Runs 4 pixels inside the button's border, clear of the bevels that the focused and pressed faces
// draw in their outer 3 pixels.
void draw_focus_rectangle(Image& image, int w, int h) {
    image.draw_line(4, 4, w - 5, 4, black, dotted).draw_line(w - 5, 4, w - 5, h - 5, black, dotted);
    image.draw_line(w - 5, h - 5, 4, h - 5, black, dotted).draw_line(4, h - 5, 4, 4, black, dotted);
}

// A black frame takes the outermost pixels, so the bevel of the normal face moves one pixel
// inwards on each side.
Image focused_face(int w, int h) {
    Image image(w, h, 1, 3);
    image.draw_rectangle(0, 0, w - 1, h - 1, face);
    image.draw_line(0, 0, w - 1, 0, black).draw_line(w - 1, 0, w - 1, h - 1, black);
    image.draw_line(w - 1, h - 1, 0, h - 1, black).draw_line(0, h - 1, 0, 0, black);
    image.draw_line(1, 1, w - 2, 1, white).draw_line(1, h - 2, 1, 1, white);
    image.draw_line(w - 2, 1, w - 2, h - 2, black).draw_line(w - 2, h - 2, 1, h - 2, black);
    image.draw_line(2, h - 3, w - 3, h - 3, grey).draw_line(w - 3, h - 3, w - 3, 2, grey);
    draw_focus_rectangle(image, w, h);
    return image;
}

// Nested filled rectangles, each one pixel smaller per side, leave a black and then a grey ring
// around the face. Without a white edge the button looks flat.
Image pressed_face(int w, int h) {
    Image image(w, h, 1, 3);
    image.draw_rectangle(0, 0, w - 1, h - 1, black);
    image.draw_rectangle(1, 1, w - 2, h - 2, grey);
    image.draw_rectangle(2, 2, w - 3, h - 3, face);
    draw_focus_rectangle(image, w, h);
    return image;
}

int clamp_size(int size, int low, int high) { return std::min(std::max(size, low), high); }

// The three looks of every button, each bw x bh with its label centred.
struct Buttons {
    // Parallel lists: entry i of each is button i, and all entries have the size width x height.
    TavikList<unsigned char> normal, focused, pressed;
    int count = 0, width = 0, height = 0;
};

Buttons make_buttons(const char* const (&labels)[max_buttons]) {
    Buttons buttons;
    for (const char* label : labels) {
        // The first null label ends the list, so a label after a null one is ignored.
        if (!label) break;
        // At this stage `normal` holds the bare label pictures, needed to find the largest label;
        // the last loop replaces them with finished buttons.
        buttons.normal.insert(text_image(label), buttons.normal.size);
    }
    if (buttons.normal.size == 0) {
        throw TavikArgumentException("tavik::dialog() : No buttons have been defined. At least one is necessary");
    }
    buttons.count = static_cast<int>(buttons.normal.size);
    int label_width = 0, label_height = 0;
    for (int i = 0; i < buttons.count; ++i) {
        label_width = std::max(label_width, static_cast<int>(buttons.normal.data[i].width));
        label_height = std::max(label_height, static_cast<int>(buttons.normal.data[i].height));
    }
    // All buttons share the size of the largest label plus 8, within limits: a widest label of 50
    // gives 58, raised to 64; 100 gives 108; 200 gives 208, cut to 128, and that label then starts
    // at x = (128 - 200) / 2 = -36.
    const int w = buttons.width = clamp_size(label_width + 8, 64, 128);
    const int h = buttons.height = clamp_size(label_height + 8, 24, 48);
    const Image normal = normal_face(w, h), focused = focused_face(w, h), pressed = pressed_face(w, h);
    for (int i = 0; i < buttons.count; ++i) {
        Image& label = buttons.normal.data[i];
        // Signed, so a label larger than the button stays centred and is clipped on both sides.
        const int x = (w - static_cast<int>(label.width)) / 2, y = (h - static_cast<int>(label.height)) / 2;
        // An empty label ("") has no pixels to draw and makes a blank button.
        auto with_label = [&](const Image& button_face, int dx) {
            // Works on a copy, because the same face serves all the buttons.
            Image image = button_face;
            if (!label.is_empty()) image.draw_image(label, x + dx, y + dx);
            return image;
        };
        // The label moves one pixel right and down, so that the button seems to sink.
        buttons.pressed.insert(with_label(pressed, 1), buttons.pressed.size);
        buttons.focused.insert(with_label(focused, 0), buttons.focused.size);
        // Has to come last: `label` refers to the list entry itself, and the two looks above still
        // read the bare text from it.
        label = with_label(normal, 0);
    }
    return buttons;
}

// Where everything goes in the dialog's picture.
struct Layout {
    int width = 0, height = 0;
    int logo_x = 0, logo_y = 0, message_x = 0, message_y = 0;
    int button_x[max_buttons] = {}, button_y = 0;
};

// Missing parts count as size 0. Example without logo, two buttons of 64 x 24 and a message 13
// high: row = 2 x 64 + 12 = 140, width = max(196, 164) = 196, height = max(96, 73) = 96. The
// buttons then start at x = (196 - 140) / 2 = 28 and 28 + 76 = 104, at y = 96 - 24 - 12 = 60, and
// the message at y = (60 - 13) / 2 = 23.
Layout lay_out(const Buttons& buttons, const Image& message, const Image& logo) {
    const int bw = buttons.width, bh = buttons.height, n = buttons.count;
    const int mw = message.is_empty() ? 0 : static_cast<int>(message.width);
    const int mh = message.is_empty() ? 0 : static_cast<int>(message.height);
    const int gw = logo.is_empty() ? 0 : static_cast<int>(logo.width);
    const int gh = logo.is_empty() ? 0 : static_cast<int>(logo.height);
    const int row = n * bw + spacing * (n - 1);
    Layout layout;
    layout.width = std::max({196, gw + mw + 3 * spacing, row + 2 * spacing});
    layout.height = std::max({96, mh + bh + 3 * spacing, gh + bh + 3 * spacing});
    const int above_buttons = layout.height - bh - spacing;
    // With no message the logo is centred across the dialog: 40 wide in 196 gives 12 + (196 - 40 -
    // 24) / 2 = 78, leaving 78 on the right too.
    layout.logo_x = spacing + (mw == 0 ? (layout.width - gw - 2 * spacing) / 2 : 0);
    layout.logo_y = (above_buttons - gh) / 2;
    layout.message_x = gw + layout.logo_x + spacing;
    layout.message_y = (above_buttons - mh) / 2;
    for (int i = 0; i < n; ++i) layout.button_x[i] = (layout.width - row) / 2 + i * (bw + spacing);
    layout.button_y = above_buttons;
    return layout;
}

Image make_canvas(const Layout& layout, const Buttons& buttons, const Image& message, const Image& logo) {
    const int w = layout.width, h = layout.height;
    Image canvas(w, h, 1, 3);
    canvas.draw_rectangle(0, 0, w - 1, h - 1, face);
    canvas.draw_line(0, 0, w - 1, 0, white).draw_line(0, h - 1, 0, 0, white);
    canvas.draw_line(w - 1, 0, w - 1, h - 1, black).draw_line(w - 1, h - 1, 0, h - 1, black);
    if (!message.is_empty()) canvas.draw_image(message, layout.message_x, layout.message_y);
    if (!logo.is_empty()) canvas.draw_image(logo, layout.logo_x, layout.logo_y);
    // All buttons go in with their normal look, so a redraw needs to draw over just the pressed or
    // focused one.
    for (int i = 0; i < buttons.count; ++i) {
        canvas.draw_image(buttons.normal.data[i], layout.button_x[i], layout.button_y);
    }
    return canvas;
}

// Takes the display's input events every 15 ms, in order, until a button is
// chosen or the window is closed; returns the focused button, or -1 when
// closed or on Escape. A key tap or a click that ends between two looks is
// still seen whole.
int interact(TavikDisplay& display, const Image& canvas, const Layout& layout, const Buttons& buttons) {
    const uint32_t n = static_cast<uint32_t>(buttons.count);
    int focus = -1, pressed = -1;
    bool held = false, stop = false, redraw = false;
    if (display.is_closed) return -1;
    // While the left button is held, the button under the pointer is the pressed one.
    const auto press_at = [&](int x, int y) {
        const int was_pressed = pressed, was_focused = focus;
        // Dragging off the buttons clears `pressed` but leaves `focus`, so the button last touched
        // goes back to its focused look.
        pressed = -1;
        for (int i = 0; i < buttons.count; ++i) {
            // Half-open ranges: a button at x = 28 of width 64 covers 28 to 91. Since the buttons
            // are spaced apart, no more than one can match.
            if (y >= layout.button_y && y < layout.button_y + buttons.height && x >= layout.button_x[i] &&
                x < layout.button_x[i] + buttons.width) {
                pressed = focus = i;
            }
        }
        // Only a change of look is redrawn; holding still over a button shows the same picture.
        if (pressed != was_pressed || focus != was_focused) redraw = true;
    };
    const auto key_down = [&](uint32_t key) {
        // Unsigned on purpose: from no focus (-1) the next button is 0
        // and the previous one n - 2.
        const uint32_t old_focus = static_cast<uint32_t>(focus);
        uint32_t new_focus = old_focus;
        switch (key) {
            case keys::tab:
            case keys::right:
            // The remainder wraps round at the ends: with n = 3, next from 2 is 3 % 3 = 0, and
            // previous from 0 is (0 + 3 - 1) % 3 = 2.
            case keys::down: new_focus = (old_focus + 1u) % n; break;
            case keys::enter:
                if (focus == -1) new_focus = 0;
                stop = true;
                break;
            case keys::escape:
                new_focus = static_cast<uint32_t>(-1);
                stop = true;
                break;
            case keys::left:
            case keys::up: new_focus = (old_focus + n - 1u) % n; break;
            default: break;
        }
        focus = static_cast<int>(new_focus);
        if (new_focus != old_focus) redraw = true;
    };
    while (!stop) {
        // Events only set the flag, so a batch of them costs one repaint. It happens at the top of
        // the next round, so a choice that ends the loop is not painted any more.
        if (redraw) {
            Image picture = canvas;
            if (pressed != -1) {
                picture.draw_image(buttons.pressed.data[pressed], layout.button_x[pressed], layout.button_y);
            } else if (focus != -1) {
                picture.draw_image(buttons.focused.data[focus], layout.button_x[focus], layout.button_y);
            }
            display._render_image(picture).paint();
            redraw = false;
        }
        tavik::wait(15, display.frame_timer);
        if (display.is_resized) display.resize(static_cast<int>(display.width), static_cast<int>(display.height), true);

        // Empties the queue in one go; once a choice is made, later events are left unread.
        while (!stop) {
            const std::optional<TavikInputEvent> event = display.next_input();
            if (!event) break;
            switch (event->kind) {
                case TavikInputKind::key_down:
                    key_down(event->code);
                    // Taken, as the field says to whoever watches it.
                    display.key = 0;
                    break;
                case TavikInputKind::button_down:
                    if (event->code == 1) {
                        // Set even when the press misses the buttons, so the pointer can be
                        // dragged onto one and released there to choose it.
                        held = true;
                        press_at(event->x, event->y);
                    }
                    break;
                case TavikInputKind::pointer_move:
                    if (held) press_at(event->x, event->y);
                    break;
                case TavikInputKind::button_up:
                    if (event->code == 1 && held) {
                        held = false;
                        // Released away from the buttons, the click chooses nothing and the dialog
                        // goes on.
                        if (pressed != -1) stop = true;
                    }
                    break;
                default: break;
            }
        }
        if (display.is_closed) break;
    }
    // Closing wins over a choice made in the same round.
    return display.is_closed ? -1 : focus;
}

}  // namespace

int dialog(const char* title, const char* message, const char* label1, const char* label2, const char* label3,
           const char* label4, const char* label5, const char* label6, const Image& logo, bool centring) {
    const char* const labels[max_buttons] = {label1, label2, label3, label4, label5, label6};
    const Buttons buttons = make_buttons(labels);
    // A null message becomes an empty image, which lay_out() counts as 0 x 0 and make_canvas()
    // skips.
    const Image message_image = message ? text_image(message) : Image();
    const Layout layout = lay_out(buttons, message_image, logo);
    const Image canvas = make_canvas(layout, buttons, message_image, logo);

    TavikDisplay display(canvas, title ? title : " ", 0, 3, false, centring);
    if (centring) {
        // Signed arithmetic, so a dialog larger than the screen gets a negative position instead
        // of a huge unsigned one.
        display.move((static_cast<int>(TavikDisplay::screen_width()) - layout.width) / 2,
                     (static_cast<int>(TavikDisplay::screen_height()) - layout.height) / 2);
    }
    // Loaded once, so the pointer tested is the pointer called. The call is made on this thread,
    // and the dialog takes no input until it returns.
    if (const detail::DialogObserver watch = observer.load()) watch(display);
    const int choice = interact(display, canvas, layout, buttons);
    display.reset();
    return choice;
}

int dialog(const char* title, const char* message, const char* label1, const char* label2, const char* label3,
           const char* label4, const char* label5, const char* label6, bool centring) {
    return dialog(title, message, label1, label2, label3, label4, label5, label6, get_logo(), centring);
}

}  // namespace tavik_library::tavik

namespace tavik_library::detail {

// Replaces the previous observer; null removes it. A dialog already past its load of the pointer
// is not affected.
void set_dialog_observer(DialogObserver watch) { tavik::observer.store(watch); }

}  // namespace tavik_library::detail
