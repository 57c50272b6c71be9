// tavik::dialog: a modal message box built from the image library.
#pragma once

/// \file
/// A modal message box drawn by the library, with up to six buttons.

#include "tavik/image/image.h"

namespace tavik_library::tavik {

/// A modal message box: shows `title`, `message` (several lines allowed),
/// `logo` and one to six push buttons in a window of its own, and blocks the
/// calling thread until the user chooses a button or closes the window.
///
/// The buttons are the labels up to the first null one. Returns the chosen
/// button's index (0 for the first), or -1 for Escape and for a closed
/// window. Tab, Right and Down move the focus to the next button, Left and
/// Up to the previous one, Enter chooses the focused button (the first when
/// none has the focus); a click chooses the button it ends on. `logo` is a
/// three-channel image, or an empty one for none; with `centring` the window
/// opens in the middle of the screen.
///
/// Throws TavikArgumentException when no label is given; errors of the
/// drawing and display operations it uses propagate unchanged.
int dialog(const char* title, const char* message, const char* label1, const char* label2,
           const char* label3, const char* label4, const char* label5, const char* label6,
           const Tavik<unsigned char>& logo, bool centring = false);

/// dialog() with the built-in logo (get_logo()).
int dialog(const char* title, const char* message, const char* label1, const char* label2 = nullptr,
           const char* label3 = nullptr, const char* label4 = nullptr, const char* label5 = nullptr,
           const char* label6 = nullptr, bool centring = false);

}  // namespace tavik_library::tavik
