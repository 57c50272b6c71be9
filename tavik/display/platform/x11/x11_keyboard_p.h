// The X server's keyboard as libxkbcommon sees it: the keymap of the core
// keyboard with all its layouts and levels, and its state (modifiers,
// layout), both kept current from the XKB extension's events.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <vector>

#include "tavik/display/platform/xkb/key_translator_p.h"

namespace tavik_library::platform::x11 {

class X11Keyboard {
public:
    // Reads the keymap and selects the events that change it; without the
    // XKB extension the keyboard has no keymap (has_keymap() false).
    explicit X11Keyboard(xcb_connection_t* connection);

    bool has_keymap() const { return translator_.has_keymap(); }
    // Takes the XKB extension's events (keymap and state changes): true when
    // `event` was one of them.
    bool handle(const xcb_generic_event_t* event);
    // See xkb::KeyTranslator.
    uint32_t code(xcb_keycode_t key) const { return translator_.code(key); }
    void press_text(xcb_keycode_t key, std::vector<uint32_t>& characters) { translator_.press_text(key, characters); }

private:
    void load_keymap();

    xcb_connection_t* c_;
    xkb::KeyTranslator translator_;
    int32_t device_ = -1;
    uint8_t first_event_ = 0;
};

}  // namespace tavik_library::platform::x11
