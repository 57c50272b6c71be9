// The headless backend's process-wide screen, shared by its windows.
#pragma once

#include <mutex>
#include <vector>

#include "tavik/display/platform/headless/headless.h"

namespace tavik_library::platform::headless {

// Holds what the backend's windows and free functions share, guarded by its own mutex; code that
// also needs a window's mutex takes this one first.
struct Screen {
    std::mutex mutex;
    std::vector<DisplayMode> modes{DisplayMode{display_mode_record_size, 32, 1280, 1024, 60}};
    DisplayMode current{display_mode_record_size, 32, 1280, 1024, 60};
    uint32_t mode_changes = 0;
    int32_t pointer_x = 0;
    int32_t pointer_y = 0;
    uint32_t suggested_scale = 1;
    // The pointers are not owned: a window adds itself in create() and must take itself out before
    // it is gone.
    std::vector<HeadlessWindow*> windows;  // bottom to top
};

Screen& screen();

FrameExtents headless_frame_extents();
bool headless_current_mode(DisplayMode& mode);
bool headless_enumerate_mode(uint32_t index, DisplayMode& mode);
void headless_change_mode(const DisplayMode& mode);
uint32_t headless_suggested_scale();

}  // namespace tavik_library::platform::headless
