// Wayland key numbers are evdev codes; the keymap numbers keys 8 higher.
#include "tavik/display/platform/wayland/keyboard_p.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

#include <wayland-client-protocol.h>

#include "tavik/display/platform/platform.h"

namespace tavik_library::platform::wayland {

namespace {
// Keeps the compositor's keymap as xkb state in the translator and answers key and modifier
// questions from it. Until set_keymap has succeeded there is no state: set_modifiers does nothing,
// modifiers gives 0 and repeats gives false. Callers pass key numbers as Wayland sends them and
// the offset is added on each lookup, so key 30 is looked up as 38.
constexpr uint32_t evdev_offset = 8;
}

// Takes over fd and closes it on every path. Each failure returns before the translator is
// touched, so a keymap it already held stays.
bool Keyboard::set_keymap(uint32_t format, int fd, uint32_t size) {
    if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 || !translator_.context() || size == 0) {
        close(fd);
        return false;
    }
    void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (map == MAP_FAILED) return false;
    // The text may or may not end with its terminating zero inside `size`.
    const char* text = static_cast<const char*>(map);
    xkb_keymap* keymap = xkb_keymap_new_from_buffer(translator_.context(), text, strnlen(text, size),
                                                    XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    // The compiled keymap keeps nothing of the text, so the mapping can go before the result is
    // checked.
    munmap(map, size);
    if (!keymap) return false;
    xkb_state* state = xkb_state_new(keymap);
    if (!state) {
        xkb_keymap_unref(keymap);
        return false;
    }
    translator_.set_keymap(keymap, state);
    return true;
}

void Keyboard::set_modifiers(uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group) {
    // Wayland sends a single group; it goes in as the locked layout, which is the part
    // release_modifiers reads back.
    if (translator_.state()) xkb_state_update_mask(translator_.state(), depressed, latched, locked, 0, 0, group);
}

void Keyboard::release_modifiers() {
    xkb_state* state = translator_.state();
    if (!state) return;
    // Locks (Caps Lock) and the layout stay as they were.
    const xkb_mod_mask_t locked = xkb_state_serialize_mods(state, XKB_STATE_MODS_LOCKED);
    const xkb_layout_index_t group = xkb_state_serialize_layout(state, XKB_STATE_LAYOUT_LOCKED);
    // The update replaces every component, so the locks and layout must be passed again while held
    // and latched modifiers drop to 0.
    xkb_state_update_mask(state, 0, 0, locked, 0, 0, group);
}

uint32_t Keyboard::modifiers() const {
    xkb_state* state = translator_.state();
    if (!state) return 0;
    const auto active = [state](const char* name) {
        // A name the keymap lacks gives -1, which would count as true without the comparison.
        return xkb_state_mod_name_is_active(state, name, XKB_STATE_MODS_EFFECTIVE) > 0;
    };
    uint32_t bits = 0;
    if (active(XKB_MOD_NAME_SHIFT)) bits |= modifier_shift;
    if (active(XKB_MOD_NAME_CTRL)) bits |= modifier_control;
    if (active(XKB_MOD_NAME_ALT) || active("Mod5")) bits |= modifier_alt;
    return bits;
}

uint32_t Keyboard::code(uint32_t key) const { return translator_.code(key + evdev_offset); }

void Keyboard::press_text(uint32_t key, std::vector<uint32_t>& characters) {
    translator_.press_text(key + evdev_offset, characters);
}

bool Keyboard::repeats(uint32_t key) const {
    xkb_state* state = translator_.state();
    return state && xkb_keymap_key_repeats(xkb_state_get_keymap(state), key + evdev_offset);
}

}  // namespace tavik_library::platform::wayland
