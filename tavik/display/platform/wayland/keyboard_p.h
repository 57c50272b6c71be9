// The compositor's keymap, through libxkbcommon: key codes and typed text
// come from the translator the X11 backend uses too.
#pragma once

#include <cstdint>
#include <vector>

#include "tavik/display/platform/xkb/key_translator_p.h"

namespace tavik_library::platform::wayland {

class Keyboard {
public:
    // Takes the keymap the compositor sent (and closes `fd`); false when it
    // cannot be read, which leaves the keyboard without keys.
    bool set_keymap(uint32_t format, int fd, uint32_t size);
    void set_modifiers(uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group);
    // The keyboard focus went elsewhere: no key counts as held any more.
    void release_modifiers();
    // The modifier bits of Event::modifiers held now (0 without a keymap):
    // Shift, Control, and Alt for Mod1 or Mod5 (AltGr), as on X11.
    uint32_t modifiers() const;

    // Wayland numbers keys by their evdev codes; see xkb::KeyTranslator.
    uint32_t code(uint32_t key) const;
    void press_text(uint32_t key, std::vector<uint32_t>& characters);
    // Whether a held key repeats.
    bool repeats(uint32_t key) const;

private:
    xkb::KeyTranslator translator_;
};

}  // namespace tavik_library::platform::wayland
