// Tavik: an image library and the game written on it.
//
// Include this header for the whole public library (namespace tavik_library)
// and link the CMake target `tavik`. The folders named below are under
// tavik/.
//
//   Tavik<T>          4-D planar image: views, crops, resizing, statistics,
//                     sprite/shape/text drawing, filters   (image/image.h)
//   TavikList<T>      list of images; the built-in fonts    (image/list.h)
//   TavikStats        min, max, mean, variance              (image/stats.h)
//   tavik::rand       the library's pseudo-random source    (filters/random.h)
//   tavik::set_threads  threads for the work on one large image (threads/threads.h)
//   tavik::release_memory  frees the large buffer kept for reuse (image/memory.h)
//   load, save        PNG, JPEG, PNM, WebP, GIF, TIFF and BMP files of Tavik<T>
//                     and TavikList<T>; options (files/files.h)
//   TavikDisplay      a window showing an image, with input (display/display.h)
//   keys::            named key codes                      (display/keys.h)
//   TavikInputEvent   an event of a display's input queue  (display/input_event.h)
//   tavik::code_page_from_utf8  UTF-8 text for the fonts    (draw/code_page.h)
//   platform::headless  an in-memory screen for displays: no X server needed,
//                     input injected, shown pixels read back
//                     (display/platform/headless/headless.h; a display's
//                     windows there: display/headless_display.h)
//   tavik::wait       loop pacing                          (display/timing.h)
//   exceptions        TavikArgumentException, TavikInstanceException,
//                     TavikFileException (report/)
//   tavik::dialog     modal message box with up to six buttons (report/dialog.h)
//   tavik::get_logo   the built-in 40 x 38 warning logo     (report/logo.h)
//   TavikFont         TrueType and OpenType fonts for shaped UTF-8 text (text/font.h)
//   TavikStroke, TavikPoint ...  anti-aliased shapes' pens and points (vector/shapes.h)
#pragma once

/// \file
/// The whole public library in one include.

#include "tavik/tavik_version.h"

#include "tavik/display/display.h"
#include "tavik/display/headless_display.h"
#include "tavik/display/platform/headless/headless.h"
#include "tavik/display/timing.h"
#include "tavik/draw/code_page.h"
#include "tavik/files/files.h"
#include "tavik/filters/random.h"
#include "tavik/image/image.h"
#include "tavik/image/list.h"
#include "tavik/image/memory.h"
#include "tavik/image/stats.h"
#include "tavik/report/dialog.h"
#include "tavik/report/exception.h"
#include "tavik/report/logo.h"
#include "tavik/report/report.h"
#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)  // outline fonts: not in Windows or web builds yet
#include "tavik/text/font.h"
#endif
#include "tavik/threads/threads.h"
#include "tavik/vector/shapes.h"

/// The image library: the image type Tavik, its lists and statistics, the
/// display and the exceptions.
namespace tavik_library {
/// The library's free functions: pacing, the pseudo-random source, the
/// threads for one image's work, the message dialog, the logo and the
/// reports of errors.
namespace tavik {}
/// Named key codes: the numbers TavikDisplay stores in `key` and
/// `key_history` and hands out in its input queue's key events. They are
/// the Windows virtual-key codes, which every backend produces: letters by
/// their capitals whatever the shift state, the digits of the main row by
/// their characters, the other keys by the names on this page. Compare with
/// the names (`display.key == keys::escape`), not with numbers.
namespace keys {}
/// The window-system layer under TavikDisplay, and its backends.
namespace platform {
/// An in-memory screen for displays: no window system needed, input
/// injected, shown pixels read back.
namespace headless {}
}  // namespace platform
}  // namespace tavik_library
