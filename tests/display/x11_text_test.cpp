// Typed text on a real X server: key presses sent through XTEST by xdotool
// reach the input queue as the characters the server's keymap gives them,
// with Shift, dead keys and a keymap changed while the window is open.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <string>
#include <vector>

#include "tavik/display/display.h"
#include "tavik/display/keys.h"
#include "tavik/display/native_display_p.h"
#include "window_pattern.h"
#include "support/x_server.h"

namespace tavik_test {
namespace {

using namespace tavik_library;
namespace x11 = tavik_library::platform::x11;

// X keycodes of a PC keyboard.
constexpr xcb_keycode_t key_minus = 20, key_equal = 21, key_y = 29, key_z = 52;

// Gives keys new symbols, as a German layout has them (Debian's Xvfb keeps
// its US keymap through setxkbmap, so the keys are remapped one by one).
void remap(xcb_connection_t* c, xcb_keycode_t key, xcb_keysym_t lower, xcb_keysym_t upper) {
    const xcb_keysym_t symbols[] = {lower, upper};
    xcb_change_keyboard_mapping(c, 1, key, 2, symbols);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

// The key codes pressed and the text typed, from the queue, until `count`
// key presses came.
struct Typed {
    std::vector<uint32_t> codes;
    std::string text;
    std::vector<uint32_t> text_modifiers;
};

Typed read_typed(TavikDisplay& display, size_t presses) {
    Typed typed;
    eventually([&] {
        while (std::optional<TavikInputEvent> e = display.next_input()) {
            if (e->kind == TavikInputKind::key_down && e->code != keys::shift) typed.codes.push_back(e->code);
            if (e->kind == TavikInputKind::text) {
                typed.text += e->text;
                typed.text_modifiers.push_back(e->modifiers);
            }
        }
        return typed.codes.size() >= presses;
    });
    return typed;
}

class X11Text : public ::testing::Test {
protected:
    void SetUp() override { platform::select_backend(platform::Backend::x11); }
};

TEST_F(X11Text, TypedTextArrivesAsUtf8WithShiftDeadKeysAndTheKeymap) {
    XServer server;
    Observer observer;
    TavikDisplay display(pattern(64, 48), "text");
    const std::string id = std::to_string(x11::window_id(display));
    ASSERT_TRUE(eventually([&] { return observer.mapped(x11::window_id(display)); }));
    ASSERT_EQ(run({"xdotool", "windowfocus", "--sync", id}), 0);

    // The US keymap the server starts with: Shift types the second level.
    for (const char* key : {"38", "shift+38", "shift+10"}) ASSERT_EQ(run({"xdotool", "key", key}), 0);
    Typed us = read_typed(display, 3);
    EXPECT_EQ(us.text, "aA!");
    EXPECT_EQ(us.codes, (std::vector<uint32_t>{keys::a, keys::a, keys::digit_1}));
    EXPECT_EQ(us.text_modifiers, (std::vector<uint32_t>{0, TavikInputEvent::shift, TavikInputEvent::shift}));

    // The window follows a new keymap: z and y swapped, ß beside 0, the
    // acute accent's dead key beside ß.
    remap(observer.connection(), key_y, 'z', 'Z');
    remap(observer.connection(), key_z, 'y', 'Y');
    remap(observer.connection(), key_minus, 0xdf /* ssharp */, '?');
    remap(observer.connection(), key_equal, 0xfe51 /* dead_acute */, 0xfe50 /* dead_grave */);
    for (const char* key : {"29", "52", "shift+29", "20", "shift+20", "21", "26"}) {
        ASSERT_EQ(run({"xdotool", "key", key}), 0);
    }
    Typed de = read_typed(display, 7);
    EXPECT_EQ(de.text, "zyZß?é");
    // ß and the dead key have no code of their own: the US keys in their places.
    EXPECT_EQ(de.codes, (std::vector<uint32_t>{keys::z, keys::y, keys::z, keys::minus, keys::minus, keys::equals,
                                               keys::e}));
}

}  // namespace
}  // namespace tavik_test
