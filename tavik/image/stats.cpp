// Whole-image reductions of Tavik<unsigned char>: sum and TavikStats.
#include "tavik/image/stats.h"

#include <algorithm>

#include "tavik/report/exception.h"

namespace tavik_library {

namespace {

// Sum of 8-bit values in an integer: at most 255 x 2^32, far below 2^53, so
// the result equals a double accumulation in any order, bit for bit.
uint64_t integer_sum(const unsigned char* values, uint32_t count) {
    uint64_t total = 0;
    // Blocks small enough for a 32-bit partial sum let the loop vectorise.
    constexpr uint32_t block = 1u << 16;
    for (uint32_t start = 0; start < count; start += block) {
        const uint32_t end = count - start < block ? count : start + block;
        uint32_t partial = 0;
        for (uint32_t i = start; i < end; ++i) partial += values[i];
        total += partial;
    }
    return total;
}

// Offset recorded for an extreme value: the scan runs from the last element
// down and starts with element 0 as the current extreme, replacing it only on
// a strict improvement. So element 0 wins when it holds the value; otherwise
// the occurrence with the largest offset does.
uint32_t extreme_offset(const unsigned char* values, uint32_t count, unsigned char extreme) {
    if (values[0] == extreme) return 0;
    uint32_t i = count - 1;
    while (values[i] != extreme) --i;
    return i;
}

}  // namespace

template <typename T>
double Tavik<T>::sum() const
    requires detail::only_for_pixel_types<T, unsigned char>
{
    if (is_empty()) {
        throw TavikInstanceException("Tavik<%s>::sum() : Instance object (%u,%u,%u,%u,%p) is empty.", type_name(),
                                     width, height, depth, channels, static_cast<void*>(data));
    }
    return static_cast<double>(integer_sum(data, size()));
}

TavikStats::TavikStats(const Tavik<unsigned char>& image, bool compute_variance) {
    if (image.is_empty()) {
        throw TavikArgumentException("TavikStats::TavikStats() : Specified input image (%u,%u,%u,%u,%p) is empty.",
                                     image.width, image.height, image.depth, image.channels,
                                     static_cast<void*>(image.data));
    }
    const unsigned char* values = image.data;
    const uint32_t count = image.size();
    // The extreme values first, in one pass the compiler can vectorise; their
    // positions are then found by the tie rule.
    unsigned char smallest = 255, largest = 0;
    for (uint32_t i = 0; i < count; ++i) {
        smallest = std::min(smallest, values[i]);
        largest = std::max(largest, values[i]);
    }

    min = smallest;
    max = largest;
    mean = static_cast<double>(integer_sum(values, count)) / count;
    variance = 0;
    min_extra = max_extra = -1;

    const uint32_t plane = image.width * image.height;
    const uint32_t volume = plane * image.depth;
    auto split = [&](uint32_t offset, int32_t& x, int32_t& y, int32_t& z, int32_t& c) {
        c = static_cast<int32_t>(offset / volume);
        uint32_t rest = offset % volume;
        z = static_cast<int32_t>(rest / plane);
        rest %= plane;
        y = static_cast<int32_t>(rest / image.width);
        x = static_cast<int32_t>(rest % image.width);
    };
    split(extreme_offset(values, count, smallest), min_x, min_y, min_z, min_c);
    split(extreme_offset(values, count, largest), max_x, max_y, max_z, max_c);

    if (compute_variance) {
        // Accumulated from the last element to the first, the order that fixes
        // the rounding of the result.
        double squares = 0;
        for (uint32_t i = count; i-- > 0;) {
            const double difference = values[i] - mean;
            squares += difference * difference;
        }
        if (count > 1) variance = squares / (count - 1);
    }
}

// Only unsigned char images have this member.
template double Tavik<unsigned char>::sum() const;

}  // namespace tavik_library
