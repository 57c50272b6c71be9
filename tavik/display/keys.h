// Key codes: the numbers that TavikDisplay stores in `key` and
// `key_history` and hands out in key events of its input queue.
//
// They are the Windows virtual-key codes. Every backend produces them: the
// letters by their capitals whatever the shift state ('A' for a and for A),
// the digits of the main row by their characters, the rest by the names
// below. A letter or a punctuation key follows the keyboard's layout: on a
// German layout the key labelled Z gives keys::z. A key whose symbol has no
// code of its own (an umlaut, say) gives the code of the key in its place on
// a US keyboard.
#pragma once

/// \file
/// Named key codes (keys::escape and the rest), as TavikDisplay reports them.

#include <cstdint>

namespace tavik_library::keys {

/// Backspace.
inline constexpr uint32_t backspace = 8;
/// Tab.
inline constexpr uint32_t tab = 9;
/// Enter, on the main block and on the keypad.
inline constexpr uint32_t enter = 13;
/// Either Shift key.
inline constexpr uint32_t shift = 16;
/// Either Control key.
inline constexpr uint32_t control = 17;
/// Either Alt key (AltGr included).
inline constexpr uint32_t alt = 18;
/// Pause.
inline constexpr uint32_t pause = 19;
/// Caps Lock.
inline constexpr uint32_t caps_lock = 20;
/// Escape.
inline constexpr uint32_t escape = 27;
/// The space bar.
inline constexpr uint32_t space = 32;
/// Page Up.
inline constexpr uint32_t page_up = 33;
/// Page Down.
inline constexpr uint32_t page_down = 34;
/// End.
inline constexpr uint32_t end = 35;
/// Home.
inline constexpr uint32_t home = 36;
/// Left arrow.
inline constexpr uint32_t left = 37;
/// Up arrow.
inline constexpr uint32_t up = 38;
/// Right arrow.
inline constexpr uint32_t right = 39;
/// Down arrow.
inline constexpr uint32_t down = 40;
/// Print Screen.
inline constexpr uint32_t print_screen = 44;
/// Insert.
inline constexpr uint32_t insert = 45;
/// Delete (`delete` is a C++ keyword).
inline constexpr uint32_t del = 46;

/// Digits of the main row, 0 to 9 (48 to 57).
inline constexpr uint32_t digit_0 = 48;
/// Digit 1.
inline constexpr uint32_t digit_1 = 49;
/// Digit 2.
inline constexpr uint32_t digit_2 = 50;
/// Digit 3.
inline constexpr uint32_t digit_3 = 51;
/// Digit 4.
inline constexpr uint32_t digit_4 = 52;
/// Digit 5.
inline constexpr uint32_t digit_5 = 53;
/// Digit 6.
inline constexpr uint32_t digit_6 = 54;
/// Digit 7.
inline constexpr uint32_t digit_7 = 55;
/// Digit 8.
inline constexpr uint32_t digit_8 = 56;
/// Digit 9.
inline constexpr uint32_t digit_9 = 57;

/// Letters, by their capitals: a is 65 ('A'), z is 90 ('Z').
inline constexpr uint32_t a = 65;
/// Letter B.
inline constexpr uint32_t b = 66;
/// Letter C.
inline constexpr uint32_t c = 67;
/// Letter D.
inline constexpr uint32_t d = 68;
/// Letter E.
inline constexpr uint32_t e = 69;
/// Letter F.
inline constexpr uint32_t f = 70;
/// Letter G.
inline constexpr uint32_t g = 71;
/// Letter H.
inline constexpr uint32_t h = 72;
/// Letter I.
inline constexpr uint32_t i = 73;
/// Letter J.
inline constexpr uint32_t j = 74;
/// Letter K.
inline constexpr uint32_t k = 75;
/// Letter L.
inline constexpr uint32_t l = 76;
/// Letter M.
inline constexpr uint32_t m = 77;
/// Letter N.
inline constexpr uint32_t n = 78;
/// Letter O.
inline constexpr uint32_t o = 79;
/// Letter P.
inline constexpr uint32_t p = 80;
/// Letter Q.
inline constexpr uint32_t q = 81;
/// Letter R.
inline constexpr uint32_t r = 82;
/// Letter S.
inline constexpr uint32_t s = 83;
/// Letter T.
inline constexpr uint32_t t = 84;
/// Letter U.
inline constexpr uint32_t u = 85;
/// Letter V.
inline constexpr uint32_t v = 86;
/// Letter W.
inline constexpr uint32_t w = 87;
/// Letter X.
inline constexpr uint32_t x = 88;
/// Letter Y.
inline constexpr uint32_t y = 89;
/// Letter Z.
inline constexpr uint32_t z = 90;

/// The left logo (Windows, Super) key.
inline constexpr uint32_t left_logo = 91;
/// The right logo key.
inline constexpr uint32_t right_logo = 92;
/// The menu (context, Apps) key.
inline constexpr uint32_t menu = 93;

/// Keypad digits with Num Lock on, 0 to 9 (96 to 105); with it off the
/// keypad gives the arrows, Home, End, Page Up and Down, Insert and Delete.
inline constexpr uint32_t keypad_0 = 96;
/// Keypad 1.
inline constexpr uint32_t keypad_1 = 97;
/// Keypad 2.
inline constexpr uint32_t keypad_2 = 98;
/// Keypad 3.
inline constexpr uint32_t keypad_3 = 99;
/// Keypad 4.
inline constexpr uint32_t keypad_4 = 100;
/// Keypad 5.
inline constexpr uint32_t keypad_5 = 101;
/// Keypad 6.
inline constexpr uint32_t keypad_6 = 102;
/// Keypad 7.
inline constexpr uint32_t keypad_7 = 103;
/// Keypad 8.
inline constexpr uint32_t keypad_8 = 104;
/// Keypad 9.
inline constexpr uint32_t keypad_9 = 105;
/// Keypad *.
inline constexpr uint32_t keypad_multiply = 106;
/// Keypad +.
inline constexpr uint32_t keypad_add = 107;
/// Keypad -.
inline constexpr uint32_t keypad_subtract = 109;
/// Keypad decimal point (or comma).
inline constexpr uint32_t keypad_decimal = 110;
/// Keypad /.
inline constexpr uint32_t keypad_divide = 111;

/// Function keys F1 to F24 (112 to 135).
inline constexpr uint32_t f1 = 112;
/// F2.
inline constexpr uint32_t f2 = 113;
/// F3.
inline constexpr uint32_t f3 = 114;
/// F4.
inline constexpr uint32_t f4 = 115;
/// F5.
inline constexpr uint32_t f5 = 116;
/// F6.
inline constexpr uint32_t f6 = 117;
/// F7.
inline constexpr uint32_t f7 = 118;
/// F8.
inline constexpr uint32_t f8 = 119;
/// F9.
inline constexpr uint32_t f9 = 120;
/// F10.
inline constexpr uint32_t f10 = 121;
/// F11.
inline constexpr uint32_t f11 = 122;
/// F12.
inline constexpr uint32_t f12 = 123;
/// F13 to F24 follow F12 (F24 is 135).
inline constexpr uint32_t f24 = 135;

/// Num Lock.
inline constexpr uint32_t num_lock = 144;
/// Scroll Lock.
inline constexpr uint32_t scroll_lock = 145;

// Punctuation, named after the US keyboard: the code of a key that gives
// the symbol, or of the key in that place when the layout's symbol has no
// code of its own.

/// ; and : on a US keyboard.
inline constexpr uint32_t semicolon = 186;
/// = and +.
inline constexpr uint32_t equals = 187;
/// , and <.
inline constexpr uint32_t comma = 188;
/// - and _.
inline constexpr uint32_t minus = 189;
/// . and >.
inline constexpr uint32_t period = 190;
/// / and ?.
inline constexpr uint32_t slash = 191;
/// ` and ~.
inline constexpr uint32_t grave = 192;
/// [ and {.
inline constexpr uint32_t left_bracket = 219;
/// \ and |.
inline constexpr uint32_t backslash = 220;
/// ] and }.
inline constexpr uint32_t right_bracket = 221;
/// ' and ".
inline constexpr uint32_t apostrophe = 222;
/// The extra key beside the left Shift of ISO keyboards (< and > on a
/// German one).
inline constexpr uint32_t iso_extra = 226;

}  // namespace tavik_library::keys
