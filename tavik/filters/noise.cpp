// Uniform noise added to every element, clamped to 0..255. Each call with a
// non-empty image also seeds the library's pseudo-random source from the
// calendar time, which later draws (the game's brick field) rely on.
#include <cmath>
#include <cstdint>
#include <ctime>

#include "tavik/filters/random.h"
#include "tavik/image/image.h"
#include "tavik/image/stats.h"

namespace tavik_library {

template <typename T>
Tavik<T>& Tavik<T>::noise(double sigma)
    requires detail::only_for_pixel_types<T, unsigned char>
{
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

    // The draws are made one by one, from the last element to the first; the
    // clamp follows for a chunk at a time in a loop without branches (on a
    // dark or bright picture half of the values fall outside 0..255 at
    // random, which a branch would keep mispredicting).
    constexpr uint32_t chunk = 1024;
    double values[chunk];
    unsigned char* const elements = data;
    for (uint32_t end = size(); end > 0;) {
        const uint32_t begin = end > chunk ? end - chunk : 0;
        for (uint32_t i = end; i-- > begin;) {
            const double draw = tavik::rand();
            values[i - begin] = (1 - 2 * draw / 32767.0) * amplitude + elements[i];
        }
        for (uint32_t i = begin; i < end; ++i) {
            const double value = values[i - begin];
            const double clamped = value > 255 ? 255 : value < 0 ? 0 : value;
            elements[i] = static_cast<unsigned char>(static_cast<int32_t>(clamped));
        }
        end = begin;
    }
    return *this;
}

// Only unsigned char images have this member.
template Tavik<unsigned char>& Tavik<unsigned char>::noise(double);

}  // namespace tavik_library
