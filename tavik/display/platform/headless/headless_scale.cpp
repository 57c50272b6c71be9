// The headless screen's suggested scale, as a test sets it.
#include "tavik/display/platform/headless/headless.h"
#include "tavik/display/platform/headless/headless_screen_p.h"

namespace tavik_library::platform::headless {

void set_suggested_scale(uint32_t scale) {
    Screen& s = screen();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.suggested_scale = scale;
}

uint32_t headless_suggested_scale() {
    Screen& s = screen();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.suggested_scale;
}

}  // namespace tavik_library::platform::headless
