// The compositor's keymap, through libxkbcommon.
#pragma once

#include <xkbcommon/xkbcommon.h>

#include <cstdint>

namespace tavik_library::platform::wayland {

class Keyboard {
public:
    Keyboard();
    ~Keyboard();
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    // Takes the keymap the compositor sent (and closes `fd`); false when it
    // cannot be read, which leaves the keyboard without keys.
    bool set_keymap(uint32_t format, int fd, uint32_t size);
    void set_modifiers(uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group);

    // The code the X11 backend gives the same key: that of the key's
    // unshifted symbol; 0 for a key that has none or without a keymap.
    uint32_t code(uint32_t key) const;
    // Whether a held key repeats.
    bool repeats(uint32_t key) const;

private:
    xkb_context* context_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    xkb_state* state_ = nullptr;
};

}  // namespace tavik_library::platform::wayland
