// A look inside tavik::dialog for code that plays the user (the tests): an
// observer called on the dialog's thread each time a dialog has opened its
// window, before it starts waiting for input. The display is valid until
// that dialog returns.
#pragma once

namespace tavik_library {
class TavikDisplay;
}

namespace tavik_library::detail {

using DialogObserver = void (*)(TavikDisplay& display);

// Null for none (the default); process-wide.
void set_dialog_observer(DialogObserver observer);

}  // namespace tavik_library::detail
