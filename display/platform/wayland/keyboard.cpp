// Wayland key numbers are evdev codes; the keymap numbers keys 8 higher.
#include "display/platform/wayland/keyboard_p.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

#include <wayland-client-protocol.h>

#include "display/platform/x11/keymap_p.h"

namespace tavik_library::platform::wayland {

namespace {
// Turns the compositor's key numbers into the codes the X11 backend uses, by way of a keymap
// compiled from shared memory. set_keymap() has to succeed first; until then code() gives 0,
// repeats() gives false and set_modifiers() does nothing.
constexpr uint32_t evdev_offset = 8;
}

Keyboard::Keyboard() : context_(xkb_context_new(XKB_CONTEXT_NO_FLAGS)) {}

Keyboard::~Keyboard() {
    if (state_) xkb_state_unref(state_);
    if (keymap_) xkb_keymap_unref(keymap_);
    if (context_) xkb_context_unref(context_);
}

bool Keyboard::set_keymap(uint32_t format, int fd, uint32_t size) {
    if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 || !context_ || size == 0) {
        close(fd);
        return false;
    }
    void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    // The mapping outlives the descriptor, so fd can be closed here for success and failure alike.
    close(fd);
    if (map == MAP_FAILED) return false;
    // The text may or may not end with its terminating zero inside `size`.
    const char* text = static_cast<const char*>(map);
    xkb_keymap* keymap = xkb_keymap_new_from_buffer(context_, text, strnlen(text, size),
                                                    XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    munmap(map, size);
    if (!keymap) return false;
    xkb_state* state = xkb_state_new(keymap);
    if (!state) {
        xkb_keymap_unref(keymap);
        return false;
    }
    // The old pair is released only once the new keymap and state both exist, so a failure above
    // leaves the earlier ones in use.
    if (state_) xkb_state_unref(state_);
    if (keymap_) xkb_keymap_unref(keymap_);
    keymap_ = keymap;
    state_ = state;
    return true;
}

void Keyboard::set_modifiers(uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group) {
    if (state_) xkb_state_update_mask(state_, depressed, latched, locked, 0, 0, group);
}

// Reads layout 0, level 0 whatever the modifiers are, so Shift does not change a key's code. Key
// 30 is looked up as keycode 38; a key without symbols gives 0.
uint32_t Keyboard::code(uint32_t key) const {
    if (!keymap_) return 0;
    const xkb_keysym_t* syms = nullptr;
    if (xkb_keymap_key_get_syms_by_level(keymap_, key + evdev_offset, 0, 0, &syms) < 1) return 0;
    return x11::virtual_key(syms[0]);
}

bool Keyboard::repeats(uint32_t key) const { return keymap_ && xkb_keymap_key_repeats(keymap_, key + evdev_offset); }

}  // namespace tavik_library::platform::wayland
