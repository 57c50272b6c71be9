#include "tavik/display/window_limits_p.h"

#include "tavik/display/platform/platform.h"
#include "tavik/report/exception.h"

namespace tavik_library::detail {

void check_window_fits(const char* caller, uint32_t width, uint32_t height, uint32_t scale) {
    const platform::WindowLimits limits = platform::window_limits();
    // In 64 bits: a side is below 2^32 and the scale at most 8, so neither
    // product can overflow.
    const uint64_t window_width = uint64_t{width} * scale, window_height = uint64_t{height} * scale;
    if (window_width <= limits.side && window_height <= limits.side &&
        window_width * window_height <= limits.pixels) {
        return;
    }
    throw TavikArgumentException(
        "%s : Specified window size (%u,%u) at scale %u is larger than the window system holds "
        "(%u pixels per side, %llu in all).",
        caller, width, height, scale, limits.side, static_cast<unsigned long long>(limits.pixels));
}

}  // namespace tavik_library::detail
