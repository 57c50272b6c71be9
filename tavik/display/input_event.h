// One event of a display's input queue (see TavikDisplay::next_input).
//
// Where the event fields of TavikDisplay say how things are now, an input
// event says what happened, in the order it happened: a click that began and
// ended between two looks at the fields is still two events here.
#pragma once

/// \file
/// TavikInputEvent: one event of a display's input queue.

#include <cstdint>

namespace tavik_library {

/// What an input event reports.
enum class TavikInputKind : uint32_t {
    key_down,      ///< A key was pressed (or repeats while held: `repeat`); `code` is its key code (display/keys.h).
    key_up,        ///< A key was released; `code` is its key code.
    button_down,   ///< A mouse button was pressed; `code` is 1 left, 2 right, 4 middle.
    button_up,     ///< A mouse button was released; `code` as for button_down.
    wheel,         ///< The wheel turned; `delta` in 120ths of a notch, positive away from the user.
    pointer_move,  ///< The pointer moved; `x` and `y` are where it is now.
    text,          ///< A key press typed a character: `text` holds it in UTF-8, `code` its code point.
    resize,        ///< The user gave the window a new client size: `width` x `height`.
    move,          ///< The window's client area moved to (`window_x`, `window_y`) on the screen.
    close,         ///< The user closed the window (or the window system went away).
};

/// An input event: its kind, what it carries, where the pointer was, which
/// modifiers were held and when it was recorded.
struct TavikInputEvent {
    /// Bit of `modifiers`: either Shift key is held.
    static constexpr uint32_t shift = 1;
    /// Bit of `modifiers`: either Control key is held.
    static constexpr uint32_t control = 2;
    /// Bit of `modifiers`: either Alt key (AltGr included) is held.
    static constexpr uint32_t alt = 4;

    /// What happened.
    TavikInputKind kind = TavikInputKind::close;
    /// Key code (key events), button bit (button events), code point (text); else 0.
    uint32_t code = 0;
    /// The pointer in client coordinates, as `mouse_x` and `mouse_y` record
    /// it: -1 and -1 when it is outside the image or not known yet.
    int32_t x = -1;
    /// See `x`.
    int32_t y = -1;
    /// Wheel events: the signed turn in 120ths of a notch; else 0.
    int32_t delta = 0;
    /// Resize events: the new client size; else 0.
    uint32_t width = 0;
    /// See `width`.
    uint32_t height = 0;
    /// Move events: the client area's new top-left corner on the screen; else 0.
    int32_t window_x = 0;
    /// See `window_x`.
    int32_t window_y = 0;
    /// The modifiers held once the event happened, as the bits `shift`,
    /// `control` and `alt` (pressing Shift reports Shift held, releasing it not).
    uint32_t modifiers = 0;
    /// When the display recorded the event, in milliseconds of the monotonic
    /// clock of tavik::milliseconds_now() (display/timing.h).
    uint32_t time = 0;
    /// Text events: the character in UTF-8, zero-terminated; else empty.
    char text[5] = {};
    /// key_down events: true when the key was already down and this is the
    /// system's repeat of it while held (the keyboard's auto-repeat); false
    /// for the first press, and for every other kind of event.
    bool repeat = false;
};

}  // namespace tavik_library
