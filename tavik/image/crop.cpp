// Sub-images and views of Tavik<T>: crops, mirroring along x, channel views.
#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "tavik/image/image.h"
#include "tavik/report/exception.h"

namespace tavik_library {

namespace {

// Extent of a crop along one axis. Coordinates are 32-bit, so an extent can
// reach 2^32, which no image dimension can hold.
uint32_t crop_extent(int start, int end) {
    const int64_t extent = int64_t{end} - start + 1;
    if (extent > std::numeric_limits<uint32_t>::max()) throw std::bad_alloc();
    return static_cast<uint32_t>(extent);
}

// Source index for a result index on one axis: -1 when it lies outside and
// the outside reads 0, else the index, clamped to the edge under `border`.
int64_t source_index(int64_t position, uint32_t dimension, bool border) {
    if (position >= 0 && position < dimension) return position;
    if (!border) return -1;
    return position < 0 ? 0 : dimension - 1;
}

}  // namespace

template <typename T>
Tavik<T> Tavik<T>::get_crop(int x0, int y0, int z0, int c0, int x1, int y1, int z1, int c1, bool border) const
    requires detail::only_for_pixel_types<T, unsigned char>
{
    if (is_empty()) {
        throw TavikInstanceException("Tavik<%s>::get_crop() : Instance image (%u,%u,%u,%u,%p) is empty.",
                                     type_name(), width, height, depth, channels, static_cast<void*>(data));
    }
    // An end one before its start is an extent of 0 and gives an empty crop;
    // further before, the extent would be negative and is refused.
    auto reversed = [](int start, int end) { return int64_t{end} < int64_t{start} - 1; };
    if (reversed(x0, x1) || reversed(y0, y1) || reversed(z0, z1) || reversed(c0, c1)) {
        throw TavikArgumentException(
            "Tavik<%s>::get_crop() : Invalid box (%d,%d,%d,%d)->(%d,%d,%d,%d), an end lies before its start.",
            type_name(), x0, y0, z0, c0, x1, y1, z1, c1);
    }
    const uint32_t crop_width = crop_extent(x0, x1), crop_height = crop_extent(y0, y1);
    const uint32_t crop_depth = crop_extent(z0, z1), crop_channels = crop_extent(c0, c1);
    Tavik crop(crop_width, crop_height, crop_depth, crop_channels);
    if (crop.is_empty()) return crop;

    // Along x a row splits into a part before the image, a part inside it and
    // a part after it; the inside part is one block copy.
    const int64_t inside_begin = std::clamp<int64_t>(-int64_t{x0}, 0, crop_width);
    const int64_t inside_end = std::clamp<int64_t>(int64_t{width} - x0, inside_begin, crop_width);
    unsigned char* target = crop.data;
    for (uint32_t c = 0; c < crop_channels; ++c) {
        const int64_t sc = source_index(int64_t{c0} + c, channels, border);
        for (uint32_t z = 0; z < crop_depth; ++z) {
            const int64_t sz = source_index(int64_t{z0} + z, depth, border);
            for (uint32_t y = 0; y < crop_height; ++y, target += crop_width) {
                const int64_t sy = source_index(int64_t{y0} + y, height, border);
                if (sc < 0 || sz < 0 || sy < 0) {
                    std::memset(target, 0, crop_width);
                    continue;
                }
                const unsigned char* source_row = data + offset(0, uint32_t(sy), uint32_t(sz), uint32_t(sc));
                const unsigned char before = border ? source_row[0] : 0;
                const unsigned char after = border ? source_row[width - 1] : 0;
                std::memset(target, before, size_t(inside_begin));
                if (inside_end > inside_begin) {
                    std::memcpy(target + inside_begin, source_row + (x0 + inside_begin),
                                size_t(inside_end - inside_begin));
                }
                std::memset(target + inside_end, after, size_t(crop_width - inside_end));
            }
        }
    }
    return crop;
}

template <typename T>
Tavik<T> Tavik<T>::get_crop(int x0, int y0, int x1, int y1) const
    requires detail::only_for_pixel_types<T, unsigned char>
{
    if (is_empty()) {
        throw TavikInstanceException("Tavik<%s>::get_crop() : Instance image (%u,%u,%u,%u,%p) is empty.",
                                     type_name(), width, height, depth, channels, static_cast<void*>(data));
    }
    return get_crop(x0, y0, 0, 0, x1, y1, int(depth - 1), int(channels - 1), false);
}

template <typename T>
Tavik<T>& Tavik<T>::mirror()
    requires detail::only_for_pixel_types<T, unsigned char>
{
    if (is_empty()) return *this;
    const uint32_t rows = height * depth * channels;
    for (uint32_t row = 0; row < rows; ++row) std::reverse(data + size_t{row} * width, data + size_t{row + 1} * width);
    return *this;
}

template <typename T>
Tavik<T> Tavik<T>::get_shared_channels(uint32_t c0, uint32_t c1) {
    // Compared as channel numbers: the products whd x c0 and whd x c1 could
    // wrap in 32 bits and let a run beyond the buffer through.
    if (is_empty() || c0 > c1 || c1 >= channels) {
        throw TavikArgumentException(
            "Tavik<%s>::get_shared_channels() : Cannot return a shared-memory subset (0->%u,0->%u,0->%u,%u->%u) "
            "from a (%u,%u,%u,%u) image.",
            type_name(), width - 1, height - 1, depth - 1, c0, c1, width, height, depth, channels);
    }
    const uint32_t volume = width * height * depth;
    return Tavik(data + size_t{volume} * c0, width, height, depth, c1 - c0 + 1);
}

template <typename T>
Tavik<T> Tavik<T>::get_shared_channel(uint32_t c) {
    return get_shared_channels(c, c);
}

template Tavik<unsigned char> Tavik<unsigned char>::get_shared_channels(uint32_t, uint32_t);
template Tavik<unsigned char> Tavik<unsigned char>::get_shared_channel(uint32_t);
template Tavik<float> Tavik<float>::get_shared_channels(uint32_t, uint32_t);
template Tavik<float> Tavik<float>::get_shared_channel(uint32_t);
template Tavik<int> Tavik<int>::get_shared_channels(uint32_t, uint32_t);
template Tavik<int> Tavik<int>::get_shared_channel(uint32_t);
template Tavik<double> Tavik<double>::get_shared_channels(uint32_t, uint32_t);
template Tavik<double> Tavik<double>::get_shared_channel(uint32_t);

// Only unsigned char images have this member.
template Tavik<unsigned char> Tavik<unsigned char>::get_crop(int, int, int, int, int, int, int, int, bool) const;
template Tavik<unsigned char> Tavik<unsigned char>::get_crop(int, int, int, int) const;
template Tavik<unsigned char>& Tavik<unsigned char>::mirror();

}  // namespace tavik_library
