// Input on a real Wayland compositor: weston nested in an Xvfb, played from
// outside with xdotool on that X server, as a user would.
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>

#include "tavik/display/display.h"
#include "tavik/display/keys.h"
#include "tavik/display/native_display_p.h"
#include "support/weston.h"
#include "window_pattern.h"

namespace tavik_test {
namespace {

using namespace tavik_library;
namespace wayland = tavik_library::platform::wayland;
using std::chrono::seconds;

class WaylandInput : public ::testing::Test {
protected:
    void SetUp() override { platform::select_backend(platform::Backend::wayland); }
};

// Where the display's image shows on the X screen weston is nested in.
struct Placement {
    int32_t x = 0;
    int32_t y = 0;
};

Placement place(Weston& weston, const Tavik<unsigned char>& image) {
    const std::vector<uint32_t> want = expected_pixels(image);
    uint32_t left = 0, top = 0;
    const bool shown = eventually([&] { return weston.screenshot().find(want, image.width, image.height, left, top); },
                                  seconds(20));
    if (!shown) throw std::runtime_error("the image never showed");
    const auto [x, y] = weston.output_origin();
    return {x + static_cast<int32_t>(left), y + static_cast<int32_t>(top)};
}

int xdotool(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "xdotool");
    return run(arguments);
}

// A held key repeats by the compositor's repeat rate, from the client's own
// timer: the repeats are flagged, the first press and the release are not.
TEST_F(WaylandInput, RepeatsOfAHeldKeyAreFlaggedInTheInputQueue) {
    Weston weston({.nested = true});
    const Tavik<unsigned char> image = pattern(200, 100);
    TavikDisplay display(image, "repeats");
    ASSERT_TRUE(wayland::is_wayland(display));
    const Placement at = place(weston, image);
    // A click gives the window the keyboard.
    ASSERT_EQ(xdotool({"mousemove", std::to_string(at.x + 30), std::to_string(at.y + 40), "click", "1"}), 0);
    ASSERT_TRUE(eventually([&] { return display.button_history[1] == 1u; }));
    std::vector<std::pair<TavikInputKind, bool>> keys;
    const auto read = [&] {
        while (std::optional<TavikInputEvent> e = display.next_input()) {
            if (e->code == 'A' && (e->kind == TavikInputKind::key_down || e->kind == TavikInputKind::key_up)) {
                keys.emplace_back(e->kind, e->repeat);
            }
        }
    };
    ASSERT_EQ(xdotool({"keydown", "a"}), 0);
    ASSERT_TRUE(eventually([&] {
        read();
        return keys.size() >= 3;
    }, seconds(20))) << keys.size() << " key events";
    ASSERT_EQ(xdotool({"keyup", "a"}), 0);
    ASSERT_TRUE(eventually([&] {
        read();
        return keys.back().first == TavikInputKind::key_up;
    }));
    EXPECT_EQ(keys.front(), std::pair(TavikInputKind::key_down, false));
    for (size_t i = 1; i + 1 < keys.size(); ++i) EXPECT_EQ(keys[i], std::pair(TavikInputKind::key_down, true)) << i;
    EXPECT_FALSE(keys.back().second);
}

TEST_F(WaylandInput, PointerButtonsWheelKeysAndCloseReachTheEventFields) {
    Weston weston({.nested = true});
    const Tavik<unsigned char> image = pattern(200, 100);
    TavikDisplay display(image, "input");
    ASSERT_TRUE(wayland::is_wayland(display));
    const Placement at = place(weston, image);

    ASSERT_EQ(xdotool({"mousemove", std::to_string(at.x + 30), std::to_string(at.y + 40)}), 0);
    EXPECT_TRUE(eventually([&] { return display.mouse_x == 30 && display.mouse_y == 40; }))
        << display.mouse_x << ", " << display.mouse_y;
    // X numbers the buttons left 1, middle 2, right 3. The first click also
    // gives the window the keyboard.
    for (const auto& [x_button, bit] : {std::pair{"1", 1u}, {"3", 2u}, {"2", 4u}}) {
        ASSERT_EQ(xdotool({"click", x_button}), 0);
        EXPECT_TRUE(eventually([&] { return display.button_history[1] == bit && display.button == 0u; }))
            << x_button;
    }
    ASSERT_EQ(xdotool({"click", "4"}), 0);
    EXPECT_TRUE(eventually([&] { return display.wheel_notches == 1; }));
    ASSERT_EQ(xdotool({"click", "5"}), 0);
    ASSERT_EQ(xdotool({"click", "5"}), 0);
    EXPECT_TRUE(eventually([&] { return display.wheel_notches == -1; }));

    // The codes are those the X11 backend gives: a letter's is its capital,
    // with Shift held or not.
    struct Key {
        const char* name;
        uint32_t code;
    };
    for (const Key& k : {Key{"q", 81}, Key{"shift+q", 81}, Key{"Escape", 27}, Key{"Tab", 9}, Key{"Return", 13},
                         Key{"Left", 37}, Key{"Down", 40}, Key{"F1", 112}, Key{"7", 55}, Key{"shift+7", 55}}) {
        ASSERT_EQ(xdotool({"keydown", k.name}), 0);
        EXPECT_TRUE(eventually([&] { return display.key == k.code; })) << k.name << ": " << display.key;
        ASSERT_EQ(xdotool({"keyup", k.name}), 0);
        EXPECT_TRUE(eventually([&] { return display.key == 0u; })) << k.name;
    }
    ASSERT_EQ(xdotool({"keydown", "shift"}), 0);
    EXPECT_TRUE(eventually([&] { return display.key == 16u; }));
    ASSERT_EQ(xdotool({"keyup", "shift"}), 0);

    // The close button of the title bar libdecor draws: the right end of a
    // bar above the image.
    ASSERT_EQ(xdotool({"mousemove", std::to_string(at.x + 200 - 12), std::to_string(at.y - 12)}), 0);
    ASSERT_EQ(xdotool({"click", "1"}), 0);
    EXPECT_TRUE(eventually([&] { return display.is_closed.load(); }));
}

// Typed text comes from the compositor's keymap: Shift types the second
// level, Control types nothing, and each character follows its key press.
TEST_F(WaylandInput, TypedTextArrivesAsUtf8AfterItsKeyPress) {
    Weston weston({.nested = true});
    const Tavik<unsigned char> image = pattern(200, 100);
    TavikDisplay display(image, "text");
    const Placement at = place(weston, image);
    ASSERT_EQ(xdotool({"mousemove", std::to_string(at.x + 30), std::to_string(at.y + 40)}), 0);
    ASSERT_EQ(xdotool({"click", "1"}), 0);  // gives the window the keyboard

    for (const char* key : {"a", "shift+a", "1", "shift+1", "ctrl+a", "b"}) ASSERT_EQ(xdotool({"key", key}), 0);
    std::vector<uint32_t> codes;
    std::string text;
    std::string order;  // k for a key press, t for a character
    eventually([&] {
        while (std::optional<TavikInputEvent> e = display.next_input()) {
            const bool modifier = e->code == keys::shift || e->code == keys::control;
            if (e->kind == TavikInputKind::key_down && !modifier) {
                codes.push_back(e->code);
                order += 'k';
            }
            if (e->kind == TavikInputKind::text) {
                text += e->text;
                order += 't';
            }
        }
        return codes.size() >= 6 && text.size() >= 5;
    });
    EXPECT_EQ(text, "aA1!b");
    EXPECT_EQ(codes, (std::vector<uint32_t>{keys::a, keys::a, keys::digit_1, keys::digit_1, keys::a, keys::b}));
    EXPECT_EQ(order, "ktktktktkkt");
}

// Shift, Control and Alt held while the pointer moves, a button is clicked,
// the wheel turns and a key is pressed: each event carries the modifier's
// bit, and the same key after the release carries none.
TEST_F(WaylandInput, EventsCarryTheModifiersHeld) {
    Weston weston({.nested = true});
    const Tavik<unsigned char> image = pattern(200, 100);
    TavikDisplay display(image, "modifiers");
    const Placement at = place(weston, image);
    ASSERT_EQ(xdotool({"mousemove", std::to_string(at.x + 30), std::to_string(at.y + 40)}), 0);
    ASSERT_EQ(xdotool({"click", "1"}), 0);  // gives the window the keyboard
    ASSERT_TRUE(eventually([&] { return display.button_history[1] == 1u; }));
    while (display.next_input()) {
    }
    struct Modifier {
        const char* key;
        uint32_t code;
        uint32_t bit;
    };
    for (const Modifier& m : {Modifier{"shift", keys::shift, TavikInputEvent::shift},
                              Modifier{"ctrl", keys::control, TavikInputEvent::control},
                              Modifier{"alt", keys::alt, TavikInputEvent::alt}}) {
        SCOPED_TRACE(m.key);
        ASSERT_EQ(xdotool({"keydown", m.key}), 0);
        ASSERT_EQ(xdotool({"mousemove", std::to_string(at.x + 50), std::to_string(at.y + 45)}), 0);
        ASSERT_EQ(xdotool({"click", "1"}), 0);
        ASSERT_EQ(xdotool({"click", "4"}), 0);
        ASSERT_EQ(xdotool({"key", "b"}), 0);
        ASSERT_EQ(xdotool({"keyup", m.key}), 0);
        ASSERT_EQ(xdotool({"key", "b"}), 0);
        ASSERT_EQ(xdotool({"mousemove", std::to_string(at.x + 30), std::to_string(at.y + 40)}), 0);
        std::vector<TavikInputEvent> events;
        ASSERT_TRUE(eventually([&] {
            while (std::optional<TavikInputEvent> e = display.next_input()) events.push_back(*e);
            return !events.empty() && events.back().kind == TavikInputKind::pointer_move && events.back().x == 30;
        }));
        // What happened while the modifier was held, and the key after it.
        std::string held, after;
        bool pressed = false, released = false;
        for (const TavikInputEvent& e : events) {
            // What came before the modifier's press belongs to earlier steps.
            if (e.code == m.code && e.kind == TavikInputKind::key_down) pressed = true;
            if (!pressed) continue;
            if (e.code == m.code && e.kind == TavikInputKind::key_up) {
                released = true;
                continue;
            }
            if (e.kind == TavikInputKind::text || e.code == m.code) continue;
            const char* name = e.kind == TavikInputKind::pointer_move    ? "motion"
                               : e.kind == TavikInputKind::button_down ? "press"
                               : e.kind == TavikInputKind::button_up   ? "release"
                               : e.kind == TavikInputKind::wheel       ? "wheel"
                               : e.kind == TavikInputKind::key_down    ? "key"
                                                                       : nullptr;
            if (!name || (released && e.kind == TavikInputKind::pointer_move)) continue;
            // A warp may come as more than one motion: runs count once.
            const char* bits = e.modifiers == m.bit ? "+ " : e.modifiers == 0 ? "0 " : "? ";
            const std::string token = std::string(name) + bits;
            std::string& into = released ? after : held;
            if (into.size() < token.size() || into.compare(into.size() - token.size(), token.size(), token) != 0) {
                into += token;
            }
        }
        EXPECT_TRUE(released);
        EXPECT_EQ(held, "motion+ press+ release+ wheel+ key+ ");
        EXPECT_EQ(after, "key0 ");
    }
}

// No client may move the pointer: set_mouse() moves the position the display
// reports, and the real pointer's motion counts from there on, stopping at
// the window's edges, until the pointer leaves the window.
TEST_F(WaylandInput, SetMouseMovesTheReportedPointer) {
    Weston weston({.nested = true});
    const Tavik<unsigned char> image = pattern(200, 100);
    TavikDisplay display(image, "moved");
    const Placement at = place(weston, image);
    const auto move_to = [&](int32_t x, int32_t y) {
        ASSERT_EQ(xdotool({"mousemove", std::to_string(at.x + x), std::to_string(at.y + y)}), 0);
    };
    const auto reported = [&](int32_t x, int32_t y) {
        return eventually([&] { return display.mouse_x == x && display.mouse_y == y; });
    };
    move_to(30, 40);
    ASSERT_TRUE(reported(30, 40));
    display.set_mouse(100, 50);
    EXPECT_EQ(display.mouse_x, 100);
    EXPECT_EQ(display.mouse_y, 50);
    move_to(40, 45);
    EXPECT_TRUE(reported(110, 55)) << display.mouse_x << ", " << display.mouse_y;
    // Past the right edge it stops; coming back moves it at once.
    move_to(190, 45);
    EXPECT_TRUE(reported(199, 55)) << display.mouse_x << ", " << display.mouse_y;
    move_to(180, 45);
    EXPECT_TRUE(reported(189, 55)) << display.mouse_x << ", " << display.mouse_y;
    // Out of the window and back: the real position again.
    move_to(-60, -60);
    move_to(20, 20);
    EXPECT_TRUE(reported(20, 20)) << display.mouse_x << ", " << display.mouse_y;
    // Moved as far as int goes: the next motion stops at the window's edges.
    display.set_mouse(INT_MAX - 1, INT_MAX - 1);
    move_to(30, 30);
    EXPECT_TRUE(reported(199, 99)) << display.mouse_x << ", " << display.mouse_y;
}

}  // namespace
}  // namespace tavik_test
