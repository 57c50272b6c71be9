// Key codes and typed text from an xkbcommon keymap: the part of keyboard
// handling that the X11 and Wayland backends share.
//
// The keymap names each key's symbols by layout and level; the state says
// which modifiers and which layout are active. A key's code is that of its
// first-level symbol in the active layout (so it follows the layout and
// stays the same while Shift is held); a key whose symbol has no code of its
// own gives the code of the key in its place on a US keyboard. Text goes
// through the compose table of the user's locale, which is where dead keys
// and compose sequences live.
#pragma once

#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdint>
#include <vector>

namespace tavik_library::platform::xkb {

class KeyTranslator {
public:
    KeyTranslator();
    ~KeyTranslator();
    KeyTranslator(const KeyTranslator&) = delete;
    KeyTranslator& operator=(const KeyTranslator&) = delete;

    // The library context keymaps are made in; null if it could not be made.
    xkb_context* context() const { return context_; }
    // Takes over `keymap` and `state` (either may be null: no keyboard) and
    // forgets any dead key half typed.
    void set_keymap(xkb_keymap* keymap, xkb_state* state);
    bool has_keymap() const { return keymap_ && state_; }
    // The state, for the backend to update; null without a keymap.
    xkb_state* state() const { return state_; }

    // The display's key code of a key (X keycode, evdev code + 8); 0 for a
    // key that has none.
    uint32_t code(xkb_keycode_t key) const;
    // Appends the characters that a press of `key` types now: none for a
    // dead key or a compose sequence under way, the composed text once it
    // ends. Control and Alt (not AltGr) type nothing.
    void press_text(xkb_keycode_t key, std::vector<uint32_t>& characters);

private:
    xkb_context* context_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    xkb_state* state_ = nullptr;
    xkb_compose_table* compose_table_ = nullptr;
    xkb_compose_state* compose_ = nullptr;
};

}  // namespace tavik_library::platform::xkb
