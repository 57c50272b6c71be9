// tavik::dialog: a modal message box built from the image library.
//
// Shows a title, a message (several lines allowed), a logo and one to six
// push buttons in a window of its own, and blocks the calling thread until
// the user chooses a button or closes the window. The buttons are the labels
// up to the first null one. Returns the chosen button's index (0 for the
// first) or -1 for Escape and for a closed window.
//
// Keys: Tab, Right and Down move the focus to the next button, Left and Up to
// the previous one, Enter chooses the focused button (the first when none has
// the focus), Escape chooses none. A click chooses the button it ends on.
//
// Throws TavikArgumentException when no label is given; errors of the
// drawing and display operations it uses propagate unchanged.
#pragma once

#include "image/image.h"

namespace tavik_library::tavik {

// With the given logo: a three-channel image, or an empty one for none.
// When `centring` is set the window opens in the middle of the screen.
int dialog(const char* title, const char* message, const char* label1, const char* label2,
           const char* label3, const char* label4, const char* label5, const char* label6,
           const Tavik<unsigned char>& logo, bool centring = false);

// The same with the built-in logo (see logo.h).
int dialog(const char* title, const char* message, const char* label1, const char* label2 = nullptr,
           const char* label3 = nullptr, const char* label4 = nullptr, const char* label5 = nullptr,
           const char* label6 = nullptr, bool centring = false);

}  // namespace tavik_library::tavik
