// Uniform noise added to every element, clamped to 0..255. Each call with a
// non-empty image also seeds the library's pseudo-random source from the
// calendar time, which later draws (the game's brick field) rely on.
#include <cmath>
#include <cstdint>
#include <ctime>

#include "filters/random.h"
#include "image/image.h"
#include "image/stats.h"

namespace tavik_library {

template <>
Tavik<unsigned char>& Tavik<unsigned char>::noise(double sigma) {
    if (is_empty()) return *this;
    tavik::srand(static_cast<uint32_t>(static_cast<uint64_t>(std::time(nullptr))));
    if (sigma == 0) return *this;

    // A negative sigma is a percentage of the image's value range.
    double amplitude = sigma;
    if (sigma < 0) {
        const TavikStats stats(*this, false);
        amplitude = (stats.max - stats.min) * sigma / -100;
    }
    // No amount of noise is defined by a NaN amplitude (a NaN sigma, or an
    // infinite percentage of a flat image); the image is left as it is.
    if (std::isnan(amplitude)) return *this;

    for (uint32_t i = size(); i-- > 0;) {
        const double draw = tavik::rand();
        const double value = (1 - 2 * draw / 32767.0) * amplitude + data[i];
        data[i] = static_cast<unsigned char>(value > 255 ? 255 : value < 0 ? 0 : value);
    }
    return *this;
}

}  // namespace tavik_library
