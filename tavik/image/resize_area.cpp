// The area mode's shrinking passes: each target element is the mean of the
// source over the box it covers, every partly covered source element counted
// by the part covered.
//
// For unsigned char the sums are exact integers: the weights of an axis are
// whole units of length with a whole denominator, so each target element is
// (sum of weight products x sample) / (product of denominators), rounded
// once. Each target row is gathered in two steps: the source rows it covers
// (along y, z and channel) are added up with their weights into a row of
// source width, then that row's runs are summed along x.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <type_traits>
#include <vector>

#include "tavik/image/pixel_math_p.h"
#include "tavik/image/resize_area_p.h"
#include "tavik/image/vector_clones_p.h"
#include "tavik/threads/parallel_p.h"

namespace tavik_library::detail {

AreaAxis::AreaAxis(uint32_t source, uint32_t target) : first(target), count(target), start(target + 1) {
    if (target >= source) {  // not shrinking: each element itself
        for (uint32_t i = 0; i < target; ++i) {
            first[i] = std::min(i, source - 1);
            count[i] = 1;
            start[i] = i;
        }
        start[target] = target;
        weights.assign(target, 1);
        return;
    }
    const uint64_t g = std::gcd(source, target);
    const uint64_t a = source / g, b = target / g;  // units per target, per source element
    denominator = uint32_t(a);
    for (uint32_t i = 0; i < target; ++i) {
        const uint64_t low = i * a, high = low + a;  // the units target i covers
        const uint64_t k0 = low / b, k1 = (high + b - 1) / b;  // source elements first, past the last
        first[i] = uint32_t(k0);
        count[i] = uint32_t(k1 - k0);
        start[i] = uint32_t(weights.size());
        for (uint64_t k = k0; k < k1; ++k) {
            weights.push_back(uint32_t(std::min(high, (k + 1) * b) - std::max(low, k * b)));
        }
    }
    start[target] = uint32_t(weights.size());
}

namespace {

// row += weight x samples, element by element: the exact integer sums of
// unsigned char, compiled for each vector width, and the double sums of the
// wider types.
TAVIK_VECTOR_CLONES void add_weighted(uint32_t* __restrict row, const unsigned char* __restrict samples, size_t n,
                                      uint32_t weight) {
    for (size_t x = 0; x < n; ++x) row[x] += weight * uint32_t{samples[x]};
}

TAVIK_VECTOR_CLONES void add_weighted(uint64_t* __restrict row, const unsigned char* __restrict samples, size_t n,
                                      uint64_t weight) {
    for (size_t x = 0; x < n; ++x) row[x] += weight * uint64_t{samples[x]};
}

template <typename T>
void add_weighted(double* __restrict row, const T* __restrict samples, size_t n, double weight) {
    for (size_t x = 0; x < n; ++x) row[x] += weight * double(samples[x]);
}

// The division of an exact sum by the denominator, as the type stores it.
template <typename T, typename Sum>
T finish(Sum sum, Sum denominator) {
    if constexpr (std::is_same_v<T, unsigned char>) {
        // Below 2^53 and within 256 of a whole multiple: the quotient of the
        // doubles truncates exactly.
        return static_cast<unsigned char>(uint64_t(double(sum + denominator / 2) / double(denominator)));
    } else if constexpr (std::is_same_v<T, int>) {
        const double mean = std::round(sum / denominator);
        return mean >= -2147483648.0 && mean <= 2147483647.0 ? int(mean) : truncate_to_int32(mean);
    } else {
        return T(sum / denominator);
    }
}

// Sums in Sum: unsigned integers for unsigned char (exact), double otherwise.
template <typename T, typename Sum>
Tavik<T> shrink_with(const Tavik<T>& source, const AreaAxis (&axes)[4], const uint32_t (&size)[4]) {
    Tavik<T> result;
    result.assign(size[0], size[1], size[2], size[3]);
    const Sum denominator = Sum(axes[0].denominator) * axes[1].denominator * axes[2].denominator * axes[3].denominator;
    const uint32_t sw = source.width;
    const size_t rows = size_t{size[1]} * size[2] * size[3];
    const uint64_t read = uint64_t{source.size()};
    for_each_range(rows, part_count(rows, read), [&](size_t begin, size_t end) {
        std::vector<Sum> sums(sw);
        for (size_t r = begin; r < end; ++r) {
            const uint32_t y = uint32_t(r % size[1]), z = uint32_t(r / size[1] % size[2]),
                           c = uint32_t(r / (size_t{size[1]} * size[2]));
            std::fill(sums.begin(), sums.end(), Sum(0));
            const AreaAxis &ay = axes[1], &az = axes[2], &ac = axes[3];
            for (uint32_t m = 0; m < ac.count[c]; ++m) {
                const Sum wc = ac.weights[ac.start[c] + m];
                for (uint32_t l = 0; l < az.count[z]; ++l) {
                    const Sum wzc = wc * az.weights[az.start[z] + l];
                    for (uint32_t j = 0; j < ay.count[y]; ++j) {
                        const Sum w = wzc * ay.weights[ay.start[y] + j];
                        const T* row = source.data + source.offset(0, ay.first[y] + j, az.first[z] + l, ac.first[c] + m);
                        add_weighted(sums.data(), row, sw, w);
                    }
                }
            }
            const AreaAxis& ax = axes[0];
            T* const out = result.data + r * size[0];
            for (uint32_t x = 0; x < size[0]; ++x) {
                const Sum* s = sums.data() + ax.first[x];
                const uint32_t* w = ax.weights.data() + ax.start[x];
                Sum total = 0;
                for (uint32_t k = 0; k < ax.count[x]; ++k) total += Sum(w[k]) * s[k];
                out[x] = finish<T>(total, denominator);
            }
        }
    });
    return result;
}

}  // namespace

template <typename T>
Tavik<T> area_shrink(const Tavik<T>& source, uint32_t width, uint32_t height, uint32_t depth, uint32_t channels) {
    const uint32_t size[4] = {std::min(width, source.width), std::min(height, source.height),
                              std::min(depth, source.depth), std::min(channels, source.channels)};
    const AreaAxis axes[4] = {{source.width, size[0]}, {source.height, size[1]}, {source.depth, size[2]},
                              {source.channels, size[3]}};
    if constexpr (std::is_same_v<T, unsigned char>) {
        // The largest sum is 255 times the product of the denominators, which
        // is at most the source's element count: 32-bit sums where that fits.
        const uint64_t product = uint64_t{axes[0].denominator} * axes[1].denominator * axes[2].denominator *
                                 axes[3].denominator;
        if (product * 255 <= std::numeric_limits<uint32_t>::max()) return shrink_with<T, uint32_t>(source, axes, size);
        return shrink_with<T, uint64_t>(source, axes, size);
    } else {
        return shrink_with<T, double>(source, axes, size);
    }
}

template Tavik<unsigned char> area_shrink(const Tavik<unsigned char>&, uint32_t, uint32_t, uint32_t, uint32_t);
template Tavik<int> area_shrink(const Tavik<int>&, uint32_t, uint32_t, uint32_t, uint32_t);
template Tavik<float> area_shrink(const Tavik<float>&, uint32_t, uint32_t, uint32_t, uint32_t);
template Tavik<double> area_shrink(const Tavik<double>&, uint32_t, uint32_t, uint32_t, uint32_t);

}  // namespace tavik_library::detail
