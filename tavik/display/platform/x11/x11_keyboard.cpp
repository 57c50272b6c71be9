// The core keyboard's keymap and state through libxkbcommon-x11.
#include "tavik/display/platform/x11/x11_keyboard_p.h"

#include <xkbcommon/xkbcommon-x11.h>

// The XKB header names a field `explicit`, which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

namespace tavik_library::platform::x11 {

// Sets up in dependent steps: the translator's context, the XKB extension, the core keyboard's
// device id, the event selection, then the first keymap. A failed step returns before
// load_keymap(), so the translator is given no keymap, and X11Window then falls back to the keys'
// first symbols.
X11Keyboard::X11Keyboard(xcb_connection_t* connection) : c_(connection) {
    if (!translator_.context()) return;
    if (!xkb_x11_setup_xkb_extension(c_, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &first_event_,
                                     nullptr)) {
        return;
    }
    device_ = xkb_x11_get_core_keyboard_device_id(c_);
    if (device_ < 0) return;
    // A new keyboard, a new keymap (setxkbmap, a layout switch in the
    // desktop) and every change of the modifiers or the layout.
    const uint16_t events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY |
                            XCB_XKB_EVENT_TYPE_STATE_NOTIFY;
    const uint16_t map_parts = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS |
                               XCB_XKB_MAP_PART_MODIFIER_MAP | XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS |
                               XCB_XKB_MAP_PART_KEY_ACTIONS | XCB_XKB_MAP_PART_VIRTUAL_MODS |
                               XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
    const uint16_t state_parts = XCB_XKB_STATE_PART_MODIFIER_BASE | XCB_XKB_STATE_PART_MODIFIER_LATCH |
                                 XCB_XKB_STATE_PART_MODIFIER_LOCK | XCB_XKB_STATE_PART_GROUP_BASE |
                                 XCB_XKB_STATE_PART_GROUP_LATCH | XCB_XKB_STATE_PART_GROUP_LOCK;
    // In each pair the affect field names the bits to change and the details field gives their new
    // values; the same mask in both turns exactly those bits on.
    xcb_xkb_select_events_details_t details{};
    details.affectNewKeyboard = XCB_XKB_NKN_DETAIL_KEYCODES;
    details.newKeyboardDetails = XCB_XKB_NKN_DETAIL_KEYCODES;
    details.affectState = state_parts;
    details.stateDetails = state_parts;
    xcb_xkb_select_events_aux(c_, static_cast<xcb_xkb_device_spec_t>(device_), events, 0, 0, map_parts,
                              map_parts, &details);
    // Loaded after the events are selected: a keymap change that arrives during the load still
    // sends an event, and handle() loads again.
    load_keymap();
}

void X11Keyboard::load_keymap() {
    xkb_keymap* keymap =
        xkb_x11_keymap_new_from_device(translator_.context(), c_, device_, XKB_KEYMAP_COMPILE_NO_FLAGS);
    xkb_state* state = keymap ? xkb_x11_state_new_from_device(keymap, c_, device_) : nullptr;
    // The translator gets a keymap and its state together or two nulls, never a keymap alone.
    if (keymap && !state) {
        xkb_keymap_unref(keymap);
        keymap = nullptr;
    }
    translator_.set_keymap(keymap, state);
}

bool X11Keyboard::handle(const xcb_generic_event_t* event) {
    // Response type 0 marks an X error, so without the zero test an unset first_event_ would claim
    // errors as keyboard events.
    if (first_event_ == 0 || event->response_type != first_event_) return false;
    // Every XKB event shares the event code; the second byte says which one.
    switch (event->pad0) {
    case XCB_XKB_NEW_KEYBOARD_NOTIFY: {
        const auto* notify = reinterpret_cast<const xcb_xkb_new_keyboard_notify_event_t*>(event);
        if (notify->deviceID == device_ && (notify->changed & XCB_XKB_NKN_DETAIL_KEYCODES)) load_keymap();
        break;
    }
    case XCB_XKB_MAP_NOTIFY: {
        const auto* notify = reinterpret_cast<const xcb_xkb_map_notify_event_t*>(event);
        if (notify->deviceID == device_) load_keymap();
        break;
    }
    case XCB_XKB_STATE_NOTIFY: {
        const auto* notify = reinterpret_cast<const xcb_xkb_state_notify_event_t*>(event);
        // The state is null after a failed load, and there is nothing to update then.
        if (notify->deviceID == device_ && translator_.state()) {
            // The masks are absolute values, not changes: with Shift held and Caps Lock on,
            // baseMods is 1 and lockedMods is 2, whatever came before.
            xkb_state_update_mask(translator_.state(), notify->baseMods, notify->latchedMods, notify->lockedMods,
                                  static_cast<xkb_layout_index_t>(notify->baseGroup),
                                  static_cast<xkb_layout_index_t>(notify->latchedGroup),
                                  static_cast<xkb_layout_index_t>(notify->lockedGroup));
        }
        break;
    }
    default: break;
    }
    // True also for other devices and kinds not acted on, so that X11Window::convert() does not go
    // on to read an XKB event as something else.
    return true;
}

}  // namespace tavik_library::platform::x11
