// The scale the Windows desktop suggests: its system DPI.
#include <windows.h>

#include "tavik/display/platform/screen_scale_p.h"
#include "tavik/display/platform/win32/win32_p.h"

namespace tavik_library::platform::win32 {

uint32_t suggested_scale() {
    HDC screen = GetDC(nullptr);
    if (!screen) return 1;
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return scale_for_dpi(dpi);
}

}  // namespace tavik_library::platform::win32
