// Key codes and text from an xkbcommon keymap and state.
#include "tavik/display/platform/xkb/key_translator_p.h"

#include <cstdlib>
#include <string_view>

#include "tavik/display/platform/x11/keymap_p.h"
#include "tavik/draw/code_page.h"

namespace tavik_library::platform::xkb {

namespace {

// The locale whose compose table applies, as the C library would pick it.
const char* compose_locale() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) return value;
    }
    return "C";
}

// The code of the main-block key at X keycode `key` on a US keyboard; 0 for
// keys outside it.
uint32_t us_key_in_place(xkb_keycode_t key) {
    static constexpr char digits[] = "1234567890";       // keycodes 10 to 19
    static constexpr char top[] = "QWERTYUIOP";          // 24 to 33
    static constexpr char middle[] = "ASDFGHJKL";        // 38 to 46
    static constexpr char bottom[] = "ZXCVBNM";          // 52 to 58
    if (key >= 10 && key <= 19) return static_cast<uint32_t>(digits[key - 10]);
    if (key >= 24 && key <= 33) return static_cast<uint32_t>(top[key - 24]);
    if (key >= 38 && key <= 46) return static_cast<uint32_t>(middle[key - 38]);
    if (key >= 52 && key <= 58) return static_cast<uint32_t>(bottom[key - 52]);
    switch (key) {
    case 20: return 189;  // - _
    case 21: return 187;  // = +
    case 34: return 219;  // [ {
    case 35: return 221;  // ] }
    case 47: return 186;  // ; :
    case 48: return 222;  // ' "
    case 49: return 192;  // ` ~
    case 51: return 220;  // backslash |
    case 59: return 188;  // , <
    case 60: return 190;  // . >
    case 61: return 191;  // / ?
    case 94: return 226;  // the ISO key beside the left Shift
    default: return 0;
    }
}

bool active(xkb_state* state, const char* modifier) {
    return xkb_state_mod_name_is_active(state, modifier, XKB_STATE_MODS_EFFECTIVE) > 0;
}

void append_utf8(const char* text, std::vector<uint32_t>& characters) {
    const std::string_view view(text);
    for (size_t position = 0; position < view.size();) characters.push_back(tavik::next_code_point(view, position));
}

}  // namespace

KeyTranslator::KeyTranslator() : context_(xkb_context_new(XKB_CONTEXT_NO_FLAGS)) {
    if (!context_) return;
    // Without a compose table keys still type, only dead keys do not combine.
    compose_table_ = xkb_compose_table_new_from_locale(context_, compose_locale(), XKB_COMPOSE_COMPILE_NO_FLAGS);
    if (compose_table_) compose_ = xkb_compose_state_new(compose_table_, XKB_COMPOSE_STATE_NO_FLAGS);
}

KeyTranslator::~KeyTranslator() {
    set_keymap(nullptr, nullptr);
    if (compose_) xkb_compose_state_unref(compose_);
    if (compose_table_) xkb_compose_table_unref(compose_table_);
    if (context_) xkb_context_unref(context_);
}

void KeyTranslator::set_keymap(xkb_keymap* keymap, xkb_state* state) {
    if (state_) xkb_state_unref(state_);
    if (keymap_) xkb_keymap_unref(keymap_);
    keymap_ = keymap;
    state_ = state;
    if (compose_) xkb_compose_state_reset(compose_);
}

uint32_t KeyTranslator::code(xkb_keycode_t key) const {
    if (!has_keymap()) return 0;
    const xkb_layout_index_t layout = xkb_state_key_get_layout(state_, key);
    if (layout == XKB_LAYOUT_INVALID) return 0;
    const xkb_keysym_t* symbols = nullptr;
    xkb_keysym_t symbol = XKB_KEY_NoSymbol;
    if (xkb_keymap_key_get_syms_by_level(keymap_, key, layout, 0, &symbols) > 0) symbol = symbols[0];
    // The keypad follows Num Lock: digits with it on, arrows and the like off.
    if (symbol >= XKB_KEY_KP_Space && symbol <= XKB_KEY_KP_Equal) symbol = xkb_state_key_get_one_sym(state_, key);
    const uint32_t code = x11::virtual_key(symbol);
    return code != 0 ? code : us_key_in_place(key);
}

void KeyTranslator::press_text(xkb_keycode_t key, std::vector<uint32_t>& characters) {
    if (!has_keymap()) return;
    // Shortcuts, not text.
    if (active(state_, XKB_MOD_NAME_CTRL) || active(state_, XKB_MOD_NAME_ALT)) return;
    const xkb_keysym_t symbol = xkb_state_key_get_one_sym(state_, key);
    char text[64];
    if (compose_ && xkb_compose_state_feed(compose_, symbol) == XKB_COMPOSE_FEED_ACCEPTED) {
        switch (xkb_compose_state_get_status(compose_)) {
        case XKB_COMPOSE_COMPOSING: return;
        case XKB_COMPOSE_COMPOSED:
            xkb_compose_state_get_utf8(compose_, text, sizeof text);
            xkb_compose_state_reset(compose_);
            append_utf8(text, characters);
            return;
        case XKB_COMPOSE_CANCELLED:
            // A dead key and a key it does not combine with: neither types.
            xkb_compose_state_reset(compose_);
            return;
        case XKB_COMPOSE_NOTHING: break;
        }
    }
    xkb_state_key_get_utf8(state_, key, text, sizeof text);
    append_utf8(text, characters);
}

}  // namespace tavik_library::platform::xkb
