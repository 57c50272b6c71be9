// Key codes and text from real xkbcommon keymaps, compiled from layout names
// (the German, US and Russian layouts of the system's keyboard data) and fed
// the X keycodes of a PC keyboard, as the X11 and Wayland backends feed them.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "tavik/display/keys.h"
#include "tavik/display/platform/xkb/key_translator_p.h"

namespace tavik_test {
namespace {

using namespace tavik_library;
using platform::xkb::KeyTranslator;

// X keycodes of a PC keyboard (evdev code + 8).
constexpr xkb_keycode_t key_1 = 10, key_minus = 20, key_equal = 21, key_q = 24, key_e = 26, key_y = 29,
                        key_a = 38, key_semicolon = 47, key_z = 52, key_left_shift = 50, key_control = 37,
                        key_alt_gr = 108, key_keypad_7 = 79, key_num_lock = 77;

struct Keyboard {
    explicit Keyboard(const char* layout) {
        const xkb_rule_names names{"evdev", "pc105", layout, "", ""};
        xkb_keymap* keymap = xkb_keymap_new_from_names(translator.context(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
        translator.set_keymap(keymap, keymap ? xkb_state_new(keymap) : nullptr);
    }
    // Holds `held` down, presses and releases `key`, lets go of `held`: the
    // key's code and what the press typed.
    std::pair<uint32_t, std::string> tap(xkb_keycode_t key, std::initializer_list<xkb_keycode_t> held = {}) {
        for (xkb_keycode_t k : held) xkb_state_update_key(translator.state(), k, XKB_KEY_DOWN);
        std::vector<uint32_t> typed;
        const uint32_t code = translator.code(key);
        translator.press_text(key, typed);
        xkb_state_update_key(translator.state(), key, XKB_KEY_DOWN);
        xkb_state_update_key(translator.state(), key, XKB_KEY_UP);
        for (xkb_keycode_t k : held) xkb_state_update_key(translator.state(), k, XKB_KEY_UP);
        std::string text;
        for (uint32_t c : typed) text += c < 0x80 ? std::string(1, static_cast<char>(c)) : "U+" + std::to_string(c);
        return {code, text};
    }
    KeyTranslator translator;
};

TEST(KeyTranslator, CodesFollowTheLayoutAndTextTheShiftAndThirdLevels) {
    struct Case {
        const char* layout;
        xkb_keycode_t key;
        std::initializer_list<xkb_keycode_t> held;
        uint32_t code;
        std::string text;
    };
    const Case cases[] = {
        {"us", key_y, {}, keys::y, "y"},
        {"us", key_y, {key_left_shift}, keys::y, "Y"},
        {"us", key_1, {key_left_shift}, keys::digit_1, "!"},
        {"de", key_y, {}, keys::z, "z"},                        // z and y swapped
        {"de", key_z, {key_left_shift}, keys::y, "Y"},
        {"de", key_minus, {}, keys::minus, "U+223"},            // ß, in the place of US -
        {"de", key_minus, {key_left_shift}, keys::minus, "?"},
        {"de", key_semicolon, {}, keys::semicolon, "U+246"},    // ö
        {"de", key_q, {key_alt_gr}, keys::q, "@"},              // AltGr
        {"de", key_a, {key_control}, keys::a, ""},              // a shortcut types nothing
        {"ru", key_a, {}, keys::a, "U+1092"},                   // ф: the code of the US key there
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.layout) + " key " + std::to_string(c.key));
        Keyboard keyboard(c.layout);
        ASSERT_TRUE(keyboard.translator.has_keymap());
        EXPECT_EQ(keyboard.tap(c.key, c.held), std::make_pair(c.code, c.text));
    }
}

TEST(KeyTranslator, DeadKeysTypeOnlyWithTheKeyThatFollows) {
    Keyboard keyboard("de");
    // The key beside ß is the acute accent's dead key.
    EXPECT_EQ(keyboard.tap(key_equal), std::make_pair(keys::equals, std::string()));
    EXPECT_EQ(keyboard.tap(key_e), std::make_pair(keys::e, std::string("U+233")));  // é
    EXPECT_EQ(keyboard.tap(key_e).second, "e");
    // Shift between the dead key and the letter does not cancel it.
    keyboard.tap(key_equal);
    EXPECT_EQ(keyboard.tap(key_e, {key_left_shift}).second, "U+201");  // É
}

TEST(KeyTranslator, TheKeypadFollowsNumLock) {
    Keyboard keyboard("us");
    EXPECT_EQ(keyboard.tap(key_keypad_7).first, keys::home);
    keyboard.tap(key_num_lock);
    EXPECT_EQ(keyboard.tap(key_keypad_7), std::make_pair(keys::keypad_7, std::string("7")));
}

TEST(KeyTranslator, NoKeymapNoKeys) {
    KeyTranslator translator;
    std::vector<uint32_t> typed;
    translator.press_text(key_a, typed);
    EXPECT_EQ(translator.code(key_a), 0u);
    EXPECT_TRUE(typed.empty());
}

}  // namespace
}  // namespace tavik_test
