// A screen's pixel density as the whole scale a program should draw at.
#pragma once

#include <cmath>
#include <cstdint>

namespace tavik_library::platform {

// Densities are counted against 96 dots per inch, the density at which a
// scale of 1 is right. The nearest whole scale, a half rounding down, so a
// screen between two scales is not given windows larger than it suits; at
// least 1, and 1 for a density that is not a positive number.
inline uint32_t scale_for_dpi(double dpi) {
    if (!(dpi > 0) || !std::isfinite(dpi)) return 1;
    const double scale = std::ceil(dpi / 96.0 - 0.5);
    if (scale < 1) return 1;
    return scale > 8 ? 8u : static_cast<uint32_t>(scale);
}

}  // namespace tavik_library::platform
