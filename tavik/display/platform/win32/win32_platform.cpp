// The win32 backend's free functions: frame extents and display modes.
#include <windows.h>

#include "tavik/display/platform/win32/win32_p.h"
#include "tavik/display/platform/win32/win32_window_p.h"

namespace tavik_library::platform::win32 {

namespace {

DEVMODEW empty_mode_record() {
    DEVMODEW record{};
    record.dmSize = sizeof(DEVMODEW);
    record.dmDriverExtra = 0;
    return record;
}

DisplayMode to_display_mode(const DEVMODEW& record) {
    DisplayMode mode;
    mode.size = display_mode_record_size;
    mode.bits_per_pixel = record.dmBitsPerPel;
    mode.width = record.dmPelsWidth;
    mode.height = record.dmPelsHeight;
    mode.frequency = record.dmDisplayFrequency;
    return mode;
}

}  // namespace

std::unique_ptr<Window> open_window(std::string&) { return std::make_unique<Win32Window>(); }

FrameExtents frame_extents() {
    // The frame of WS_OVERLAPPEDWINDOW without a menu, the same for every
    // client size.
    constexpr LONG side = 100;
    RECT r{0, 0, side, side};
    AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
    return FrameExtents{-r.left, -r.top, r.right - side, r.bottom - side};
}

bool current_mode(DisplayMode& mode) {
    DEVMODEW record = empty_mode_record();
    if (!EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &record)) return false;
    mode = to_display_mode(record);
    return true;
}

bool enumerate_mode(uint32_t index, DisplayMode& mode) {
    DEVMODEW record = empty_mode_record();
    if (!EnumDisplaySettingsW(nullptr, index, &record)) return false;
    mode = to_display_mode(record);
    return true;
}

void change_mode(const DisplayMode& mode) {
    DEVMODEW record = empty_mode_record();
    record.dmBitsPerPel = mode.bits_per_pixel;
    record.dmPelsWidth = mode.width;
    record.dmPelsHeight = mode.height;
    record.dmDisplayFrequency = mode.frequency;
    record.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    if (mode.frequency != 0) record.dmFields |= DM_DISPLAYFREQUENCY;
    // For the running program only: not stored, and Windows restores the
    // stored mode itself should the program end without restoring it.
    ChangeDisplaySettingsW(&record, CDS_FULLSCREEN);
}

}  // namespace tavik_library::platform::win32
