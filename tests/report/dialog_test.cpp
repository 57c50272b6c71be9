// The message dialog on the headless backend: its layout, the looks of its
// buttons, and how the keyboard, the mouse and the window end it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dialog_harness.h"
#include "tavik/report/dialog.h"
#include "tavik/report/exception.h"
#include "tavik/report/logo.h"
#include "support/expect_message.h"

using namespace dialog_test;

namespace {

// Colours are 0x00RRGGBB, the form in which Picture holds its pixels. The value of face is 200 in
// each channel, the same as the paper colour in label_image, so a label rendered there can be
// compared pixel for pixel with one lying on a button.
constexpr uint32_t white = 0xFFFFFF, black = 0x000000, face = 0xC8C8C8, grey = 0x969696;

// Unscoped, so that the names convert to the uint32_t codes that press_key takes and the key lists
// hold. Here left is a key; the mouse button has to be written platform::headless::left.
enum Key : uint32_t { tab = 9, enter = 13, escape = 27, left = 37, up = 38, right = 39, down = 40 };

// Renders a label as the dialog is expected to show it: black on the face colour, at text size 13.
// The image starts empty and takes its size from the text, so its width and height also serve as
// the measured size of the label. It needs three channels because shows() reads channels 0 to 2.
Tavik<unsigned char> label_image(const char* text) {
    const unsigned char ink[3] = {0, 0, 0}, paper[3] = {200, 200, 200};
    Tavik<unsigned char> image;
    image.draw_text(text, 0, 0, ink, paper, 13);
    return image;
}

// Tests that need several buttons go through three_buttons; the others build their own Session. In
// both cases the test's thread plays the user while the dialog runs on the session's thread.
class Dialog : public testing::Test {
protected:
    // The screen size is fixed for each test because the centring checks compute window positions
    // from 1280 by 1024.
    void SetUp() override { platform::headless::select(1280, 1024); }

    // Opens a dialog with three labels of different widths.
    int three_buttons(const std::function<void(Session&)>& play) {
        // The value -2 is neither a button index nor the -1 of no choice, so it shows that the
        // dialog never returned a result. The variable is declared before the session because the
        // dialog's thread writes to it, and the session's destructor waits for that thread before
        // the variable goes away.
        int result = -2;
        Session session([&] { result = tavik::dialog("Three", "Choose.", "OK", "Try again", "No", nullptr, nullptr, nullptr); });
        EXPECT_TRUE(session.wait_open());
        play(session);
        // This wait is what makes it sound to read result, which the other thread writes. When
        // play has already waited through press_to_finish, the future is used up and the call
        // returns true at once.
        EXPECT_TRUE(session.wait_finished());
        return result;
    }
};

}  // namespace

TEST_F(Dialog, OneAbortButtonAndTheLogoAreCentred) {
    int result = -2;
    // The six label arguments follow the title and the message; the final true asks for a centred
    // window. A null title is expected to give a caption of one space.
    Session session([&] { result = tavik::dialog(nullptr, nullptr, "Abort", nullptr, nullptr, nullptr, nullptr, nullptr, true); });
    ASSERT_TRUE(session.wait_open());
    HeadlessWindow& window = session.window();
    const Picture picture = picture_of(window);
    EXPECT_EQ(picture.width, 196u);
    EXPECT_EQ(window.caption(), " ");

    const std::vector<ButtonBox> buttons = buttons_in(picture);
    ASSERT_EQ(buttons.size(), 1u);
    const ButtonBox& button = buttons[0];
    EXPECT_EQ(button.x, (196 - button.width) / 2);
    EXPECT_EQ(button.y + button.height, static_cast<int>(picture.height) - 12);

    // The logo sits in the middle of the area above the button.
    const std::pair<int, int> logo_place = find(picture, tavik::get_logo());
    // The logo is 40 pixels wide and 38 high, which is where the two constants come from.
    EXPECT_EQ(logo_place.first, (196 - 40) / 2);
    EXPECT_EQ(logo_place.second, (button.y - 38) / 2);
    const Tavik<unsigned char> label = label_image("Abort");
    EXPECT_TRUE(shows(picture, label, button.x + (button.width - static_cast<int>(label.width)) / 2,
                      button.y + (button.height - static_cast<int>(label.height)) / 2));

    // Centring puts the window in the middle of the screen.
    EXPECT_TRUE(window.visible());
    // For the 196 pixel dialog this gives (1280 - 196) / 2 = 542 as the left edge.
    EXPECT_EQ(window.client_x(), (1280 - 196) / 2);
    EXPECT_EQ(window.client_y(), (1024 - static_cast<int>(picture.height)) / 2);
    // Finishing comes before the check of result, since press_to_finish waits for the dialog's
    // thread to end.
    EXPECT_TRUE(session.press_to_finish(escape));
    EXPECT_EQ(result, -1);
}

// A button is as wide as the widest label plus 8 pixels, with a minimum of 64, and this width
// applies to all three even though "OK" and "No" would need less.
TEST_F(Dialog, ButtonsShareTheWidestLabelsWidthAndAreSpacedAsACentredRow) {
    const Tavik<unsigned char> widest = label_image("Try again");
    ASSERT_GT(widest.width + 8, 64u);  // so the width comes from the label, not the minimum
    ASSERT_LT(widest.width + 8, 128u);
    three_buttons([&](Session& session) {
        const Picture picture = picture_of(session.window());
        const std::vector<ButtonBox> buttons = buttons_in(picture);
        ASSERT_EQ(buttons.size(), 3u);
        for (const ButtonBox& button : buttons) EXPECT_EQ(button.width, static_cast<int>(widest.width) + 8);
        EXPECT_EQ(buttons[1].x - (buttons[0].x + buttons[0].width), 12);
        EXPECT_EQ(buttons[2].x - (buttons[1].x + buttons[1].width), 12);
        // Three equal buttons and the two gaps of 12 between them; the row as a whole is centred,
        // not its single buttons.
        const int row = 3 * buttons[0].width + 24;
        EXPECT_EQ(buttons[0].x, (static_cast<int>(picture.width) - row) / 2);

        // The message stands right of the logo, 12 pixels from it.
        const std::pair<int, int> logo_place = find(picture, tavik::get_logo());
        EXPECT_EQ(logo_place.first, 12);
        EXPECT_EQ(find(picture, label_image("Choose.")).first, 12 + 40 + 12);
        EXPECT_TRUE(session.press_to_finish(escape));
    });
}

TEST_F(Dialog, SizeAndPlacesFollowTheMessageAndTheLogo) {
    const char* const tall = "One\ntwo\nthree\nfour\nfive\nsix";
    Tavik<unsigned char> red_logo(100, 70, 1, 3);
    red_logo.fill(255, 0, 0);
    const Tavik<unsigned char> wide = label_image("A message wider than the least dialog");
    const Tavik<unsigned char> six_lines = label_image(tall);
    // Each line of text is 13 pixels high, so six lines make the 78 used in the table below.
    ASSERT_EQ(six_lines.height, 6u * 13u);
    const int ww = static_cast<int>(wide.width), tw = static_cast<int>(six_lines.width);
    struct Case {
        const char* name;
        const char* message;
        Tavik<unsigned char> logo;
        int width, height, logo_x, logo_y, message_x, message_y;
    };
    // The 36 in the heights is a 24 pixel button plus 12 below it, and the 24 is a margin of 12
    // above and below the content. For the tall message the height is 78 + 24 + 36 = 138 and the
    // button starts at 102, so the 38 pixel logo lies at (102 - 38) / 2 = 32. Without a logo the
    // height is 96 and the button starts at 60, which puts a single 13 pixel line at (60 - 13) / 2
    // = 23.
    const Case cases[] = {
        // A message taller than the logo sets the height; both are centred above the buttons.
        {"tall message", tall, tavik::get_logo(), std::max(196, 40 + tw + 36), 78 + 24 + 36, 12, 32, 64, 12},
        // Without a logo the message starts 24 pixels in and a wide one sets the width.
        {"no logo", "A message wider than the least dialog", Tavik<unsigned char>(), ww + 36, 96, 0, 0, 24, 23},
        // Without a message the logo is centred across the dialog.
        {"no message", nullptr, red_logo, 196, 70 + 24 + 36, 48, 12, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session session([&] {
            tavik::dialog("Layout", c.message, "OK", nullptr, nullptr, nullptr, nullptr, nullptr, c.logo);
        });
        ASSERT_TRUE(session.wait_open());
        const Picture picture = picture_of(session.window());
        // The size checks are assertions because Picture::at does no bounds check, and the frame
        // pixels below are addressed from the expected size.
        ASSERT_EQ(static_cast<int>(picture.width), c.width);
        ASSERT_EQ(static_cast<int>(picture.height), c.height);
        // An empty logo has no pixels to look for, so its place in the table is only a filler, as
        // is the message's place when the message is null.
        if (!c.logo.is_empty()) {
            EXPECT_TRUE(shows(picture, c.logo, c.logo_x, c.logo_y));
        }
        if (c.message) {
            EXPECT_TRUE(shows(picture, label_image(c.message), c.message_x, c.message_y));
        }
        // at() throws when no button was found, which fails the test instead of reading past an
        // empty vector.
        const ButtonBox button = buttons_in(picture).at(0);
        EXPECT_EQ(button.y, c.height - 24 - 12);
        EXPECT_EQ(button.x, (c.width - 64) / 2);

        // The dialog's frame: lit along the top and left, dark along the right and bottom.
        const int r = c.width - 1, b = c.height - 1;
        EXPECT_EQ(picture.at(0, 0), white);
        EXPECT_EQ(picture.at(r - 1, 0), white);
        EXPECT_EQ(picture.at(0, b - 1), white);
        EXPECT_EQ(picture.at(r, 0), black);
        EXPECT_EQ(picture.at(r, b), black);
        EXPECT_EQ(picture.at(0, b), black);
        EXPECT_EQ(picture.at(1, 1), face);
        EXPECT_EQ(picture.at(r - 1, b - 1), face);
        EXPECT_TRUE(session.press_to_finish(escape));
    }
}

// Photographs the same button in its three looks, in the order a user would bring them about, and
// compares the pictures at chosen pixels afterwards.
TEST_F(Dialog, NormalFocusedAndPressedFacesAreDrawnLineByLine) {
    int result = -2;
    Session session([&] { result = tavik::dialog("Faces", "Look.", "Abort"); });
    ASSERT_TRUE(session.wait_open());
    HeadlessWindow& window = session.window();
    const Picture normal = picture_of(window);
    const std::vector<ButtonBox> buttons = buttons_in(normal);
    ASSERT_EQ(buttons.size(), 1u);
    const ButtonBox b = buttons[0];
    const int w = b.width, h = b.height;

    session.press(tab);
    // press returns once the dialog has taken the key, which may be before it has repainted, so
    // the picture is polled. The button's top left pixel tells the looks apart here: white when
    // normal, black when focused.
    ASSERT_TRUE(eventually([&] { return picture_of(window).at(b.x, b.y) == black; }));
    const Picture focused = picture_of(window);

    window.move_pointer(b.x + w / 2, b.y + h / 2);
    window.press_button(platform::headless::left);
    // The corner is black in both the focused and the pressed look, so the wait uses the pixel one
    // step inside, which is face when normal, white when focused and grey when pressed.
    ASSERT_TRUE(eventually([&] { return picture_of(window).at(b.x + 1, b.y + 1) == grey; }));
    const Picture pressed = picture_of(window);

    struct Point {
        int x, y;
        uint32_t normal, focused, pressed;
    };
    // Offsets from the button's top left corner, going inwards: the outer border, the second ring,
    // the third ring, plain face, and then the focus line four pixels in from each side. Along
    // that line a dot and the gap next to it are both checked, so a solid line would fail: (5, 4)
    // is black and (6, 4) is face.
    const Point points[] = {
        {0, 0, white, black, black},          {w - 1, 0, black, black, black},
        {0, h - 1, black, black, black},      {w - 1, h - 1, black, black, black},
        {1, 1, face, white, grey},            {w - 2, h - 2, grey, black, grey},
        {1, h - 2, grey, black, grey},        {w - 2, 1, grey, black, grey},
        {2, h - 3, face, grey, face},         {w - 3, 2, face, grey, face},
        {2, 2, face, face, face},             {3, 3, face, face, face},
        {5, 4, face, black, black},           {6, 4, face, face, face},  // the dotted focus line
        {5, h - 5, face, black, black},       {6, h - 5, face, face, face},
        {w - 5, 5, face, black, black},       {w - 5, 6, face, face, face},
        {4, 5, face, black, black},           {4, 4, face, face, face},
    };
    for (const Point& p : points) {
        SCOPED_TRACE(testing::Message() << "at (" << p.x << "," << p.y << ")");
        EXPECT_EQ(normal.at(b.x + p.x, b.y + p.y), p.normal);
        EXPECT_EQ(focused.at(b.x + p.x, b.y + p.y), p.focused);
        EXPECT_EQ(pressed.at(b.x + p.x, b.y + p.y), p.pressed);
    }
    // The label is centred, and pressing moves it one pixel down and right.
    const Tavik<unsigned char> label = label_image("Abort");
    // Integer division rounds down, so with an odd difference the spare pixel falls to the right
    // of or below the label.
    const int lx = b.x + (w - static_cast<int>(label.width)) / 2, ly = b.y + (h - static_cast<int>(label.height)) / 2;
    EXPECT_TRUE(shows(normal, label, lx, ly));
    EXPECT_TRUE(shows(focused, label, lx, ly));
    EXPECT_TRUE(shows(pressed, label, lx + 1, ly + 1));

    // The release over the button is what chooses it, so the pressed picture had to be taken
    // before this.
    window.release_button(platform::headless::left);
    ASSERT_TRUE(session.wait_finished());
    EXPECT_EQ(result, 0);
}

TEST_F(Dialog, KeysMoveTheFocusAndChoose) {
    struct Case {
        std::vector<uint32_t> keys;  // the last one ends the dialog
        int result;
    };
    // The results follow from a focus that starts at -1 and moves modulo 3. Left gives -2, which
    // wraps to 1; three Lefts give -4, which wraps to 2; four Downs give 3, which wraps to 0.
    const Case cases[] = {
        {{enter}, 0},                 // no focus: Enter chooses the first button
        {{escape}, -1},
        {{tab, enter}, 0},            // Tab from no focus gives button 0
        {{left, enter}, 1},           // Left from no focus gives n - 2
        {{up, enter}, 1},
        {{right, enter}, 0},
        {{down, down, down, down, enter}, 0},  // wraps round
        {{left, left, left, enter}, 2},
        {{tab, 'A', enter}, 0},       // other keys do nothing
        {{tab, tab, escape}, -1},     // Escape chooses nothing whatever has the focus
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "keys ending with " << c.keys.back() << ", " << c.keys.size() << " keys");
        // Each case opens a new dialog, so no focus carries over from the case before.
        const int result = three_buttons([&](Session& session) {
            // The last key is left out because press goes on reading the display until the key is
            // taken, and a key that ends the dialog may leave no display to read. press_to_finish
            // waits for the dialog's return instead.
            for (size_t k = 0; k + 1 < c.keys.size(); ++k) session.press(c.keys[k]);
            EXPECT_TRUE(session.press_to_finish(c.keys.back()));
        });
        EXPECT_EQ(result, c.result);
    }
}

// Taps as a tool sends them, each press released at once, right as the
// dialog appears: none is lost between two of its looks at the display.
TEST_F(Dialog, InstantTapsOnAFreshDialogAreAllSeen) {
    struct Case {
        std::vector<uint32_t> keys;
        int result;
    };
    for (const Case& c : {Case{{enter}, 0}, Case{{escape}, -1}, Case{{tab, tab, enter}, 1}}) {
        SCOPED_TRACE(testing::Message() << c.keys.size() << " taps ending with " << c.keys.back());
        const int result = three_buttons([&](Session& session) {
            // Unlike press, this does not wait for the dialog to take a key before releasing it or
            // sending the next, so the taps can pile up. Tab, Tab, Enter must still count both
            // Tabs and give button 1.
            for (const uint32_t key : c.keys) {
                session.window().press_key(key);
                session.window().release_key(key);
            }
        });
        EXPECT_EQ(result, c.result);
    }
}

TEST_F(Dialog, OneButtonKeepsTheFocusOnItself) {
    int result = -2;
    Session session([&] { result = tavik::dialog("One", nullptr, "Abort"); });
    ASSERT_TRUE(session.wait_open());
    // With one button, the n - 2 that Left gives from no focus would be -1, so the focus has to
    // wrap to button 0.
    session.press(left);
    EXPECT_TRUE(session.press_to_finish(enter));
    EXPECT_EQ(result, 0);
}

TEST_F(Dialog, FocusedButtonShowsTheFocusedLook) {
    three_buttons([&](Session& session) {
        HeadlessWindow& window = session.window();
        const std::vector<ButtonBox> buttons = buttons_in(picture_of(window));
        ASSERT_EQ(buttons.size(), 3u);
        session.press(left);  // button 1
        // Button 1 is the middle one, so the checks that follow cover a neighbour on either side
        // keeping the white corner of the normal look.
        ASSERT_TRUE(eventually([&] { return picture_of(window).at(buttons[1].x, buttons[1].y) == black; }));
        const Picture picture = picture_of(window);
        EXPECT_EQ(picture.at(buttons[0].x, buttons[0].y), white);
        EXPECT_EQ(picture.at(buttons[2].x, buttons[2].y), white);
        EXPECT_TRUE(session.press_to_finish(escape));
    });
}

// Each case is a press on one button and a release on another or the same one; the result must be
// the button under the pointer at the release.
TEST_F(Dialog, AClickChoosesTheButtonItEndsOn) {
    struct Case {
        int pressed_on, released_on;
    };
    // Moving to another button with the mouse button held makes that one the pressed one.
    for (const Case c : {Case{1, 1}, Case{0, 2}}) {
        SCOPED_TRACE(testing::Message() << "pressed on " << c.pressed_on << ", released on " << c.released_on);
        const int result = three_buttons([&](Session& session) {
            HeadlessWindow& window = session.window();
            const std::vector<ButtonBox> buttons = buttons_in(picture_of(window));
            ASSERT_EQ(buttons.size(), 3u);
            const ButtonBox& first = buttons[c.pressed_on];
            const ButtonBox& last = buttons[c.released_on];
            // A motion returns once handled, so the window's first paint, which
            // its thread may still have had queued, is counted before.
            window.move_pointer(0, 0);
            // Hovering changes nothing; holding still on the button shows one new picture.
            const uint32_t presents = window.present_count();
            window.move_pointer(first.x + 3, first.y + 3);
            window.press_button(platform::headless::left);
            // Waiting for the pressed look makes sure the dialog has seen the press before the
            // count is read and the pointer moves on.
            ASSERT_TRUE(eventually([&] { return picture_of(window).at(first.x + 1, first.y + 1) == grey; }));
            // One picture for the press and none for the hover before it; a dialog that repainted
            // on each motion or each look at the mouse would exceed this.
            EXPECT_EQ(window.present_count(), presents + 1);
            // The last pixel that still belongs to the button, since x + width is already outside.
            window.move_pointer(last.x + last.width - 1, last.y + last.height - 1);
            // The release must wait until the dialog has noticed the pointer on the last button.
            // When both buttons are the same, its pixel is already grey and this passes at once.
            ASSERT_TRUE(eventually([&] { return picture_of(window).at(last.x + 1, last.y + 1) == grey; }));
            window.release_button(platform::headless::left);
        });
        EXPECT_EQ(result, c.released_on);
    }
}

TEST_F(Dialog, AReleaseOffTheButtonsChoosesNothingAndKeepsTheFocus) {
    const int result = three_buttons([&](Session& session) {
        HeadlessWindow& window = session.window();
        const Picture first = picture_of(window);
        const std::vector<ButtonBox> buttons = buttons_in(first);
        ASSERT_EQ(buttons.size(), 3u);
        // Starts on the button's bottom right pixel, so the move that follows, one pixel further
        // each way, tests the exact edge of the hit area.
        window.move_pointer(buttons[1].x + buttons[1].width - 1, buttons[1].y + buttons[1].height - 1);
        window.press_button(platform::headless::left);
        ASSERT_TRUE(eventually([&] { return picture_of(window).at(buttons[1].x + 1, buttons[1].y + 1) == grey; }));
        // Just past the button's corner, the pressed look gives way to the focused one.
        window.move_pointer(buttons[1].x + buttons[1].width, buttons[1].y + buttons[1].height);
        // White at this pixel means focused: it would be grey if still pressed and face if the
        // focus had been lost as well.
        ASSERT_TRUE(eventually([&] { return picture_of(window).at(buttons[1].x + 1, buttons[1].y + 1) == white; }));
        EXPECT_EQ(picture_of(window).at(buttons[1].x, buttons[1].y), black);
        window.release_button(platform::headless::left);
        // Still open, and the focus is on button 1: Right moves it to button 2.
        session.press(right);
        // Also stops when the dialog has ended, so that a wrongly closed dialog is reported by the
        // check below and not by a long wait for a repaint.
        ASSERT_TRUE(eventually([&] {
            return session.finished() || picture_of(window).at(buttons[2].x, buttons[2].y) == black;
        }));
        EXPECT_FALSE(session.finished());
        EXPECT_TRUE(session.press_to_finish(escape));
    });
    EXPECT_EQ(result, -1);
}

TEST_F(Dialog, ClosingTheWindowReturnsMinusOne) {
    const int result = three_buttons([&](Session& session) {
        // Gives button 0 the focus first, so a dialog that returned its focus on closing would
        // give 0 instead of -1.
        session.press(tab);
        session.window().close();
    });
    EXPECT_EQ(result, -1);
}

TEST_F(Dialog, AUserResizeIsUndone) {
    three_buttons([&](Session& session) {
        HeadlessWindow& window = session.window();
        const uint32_t width = window.client_width(), height = window.client_height();
        window.resize(width + 50, height + 30);
        // The dialog undoes the resize on its own thread, so the old size is awaited. The cleared
        // is_resized flag shows that the display has no resize left to handle.
        EXPECT_TRUE(eventually([&] {
            return window.client_width() == width && window.client_height() == height && !session.display().is_resized;
        }));
        EXPECT_EQ(window.presented_width(), width);
        EXPECT_TRUE(session.press_to_finish(escape));
    });
}

// An empty string still counts as a button, unlike a null label, so two buttons are expected and
// "OK" has index 1.
TEST_F(Dialog, AnEmptyLabelGivesABlankButton) {
    int result = -2;
    Session session([&] { result = tavik::dialog("Blank", nullptr, "", "OK"); });
    ASSERT_TRUE(session.wait_open());
    const Picture picture = picture_of(session.window());
    const std::vector<ButtonBox> buttons = buttons_in(picture);
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0].width, 64);
    // The bounds leave out the border and the grey ring inside its right and bottom edges, where
    // even a blank button is not face coloured.
    for (int y = 2; y < buttons[0].height - 2; ++y) {
        for (int x = 1; x < buttons[0].width - 2; ++x) ASSERT_EQ(picture.at(buttons[0].x + x, buttons[0].y + y), face);
    }
    // No button has the focus, so Enter chooses the first one, which is the blank one.
    EXPECT_TRUE(session.press_to_finish(enter));
    EXPECT_EQ(result, 0);
}

TEST_F(Dialog, WithoutLabelsThrowsBeforeAnyWindowOpens) {
    // A null first label ends the list, so the label after it does not count as a button. The call
    // runs on the test's own thread without a Session, as no window is expected to open.
    EXPECT_TAVIK_THROW(tavik::dialog("t", "m", nullptr, "ignored"), TavikArgumentException,
                       "tavik::dialog() : No buttons have been defined. At least one is necessary");
    EXPECT_EQ(platform::headless::window_count(), 0u);
}
