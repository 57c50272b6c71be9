// The linear mode's sampling tables and source rows, shared by
// image/resize.cpp (the modes) and image/resize_avx2.cpp (their AVX2 fast
// paths). Private to the library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tavik/image/pixel_math_p.h"

namespace tavik_library::detail {

// Linear sampling along one axis: for target index i the source index k and
// the fraction t of position i, the positions accumulated in single
// precision.
//
// Where t is a multiple of 2^-23 (every position of 1 or more, whose float
// spacing is at least that), (1 - t) a + t b is exact in double and its
// truncation is a + (((b - a) W) >> 23) with W = t 2^23, in 32-bit integers.
// `weight` holds W there and -1 where the double formula has to run.
struct LinearAxis {
    static constexpr int fraction_bits = 23;
    uint32_t source_extent;
    std::vector<uint32_t> index;
    std::vector<float> fraction;
    std::vector<int32_t> weight;

    LinearAxis(uint32_t source, uint32_t target, int border);

    // The interpolated value of samples a and b at target index i.
    unsigned char value(uint32_t i, int a, int b) const {
        if (weight[i] >= 0) return static_cast<unsigned char>(a + (((b - a) * weight[i]) >> fraction_bits));
        const double t = fraction[i];
        return low_8_bits((1.0 - t) * a + t * b);
    }
};

// Four consecutive targets along x whose samples lie within 16 bytes of
// the row from `base` on and whose weights W are exact: one byte shuffle
// gathers their sample pairs (a, b) as 16-bit values, and two 16-bit
// multiply-adds give a (2^23 - W) + b W split at bit 9, so that every
// factor fits in 16 bits. The value is then
// floor((a (2^23 - W) + b W) / 2^23) = a + (((b - a) W) >> 23), as in
// LinearAxis::value(). One group fills a cache line.
struct alignas(64) PairGroup {
    static constexpr int split_bits = 9;
    uint8_t shuffle[16] = {};
    int16_t high[8] = {};  // (2^23 - W) >> 9 and W >> 9 per target
    int16_t low[8] = {};   // their low 9 bits
    uint32_t base = 0;
    bool usable = false;
};

// One source row with the two samples beyond its end: the edge repeated, or
// 0. The last 16 samples and those two are also kept in `tail`, with room
// for a 16-byte read from any of them, so that no read passes the row.
struct SourceRow {
    const unsigned char* samples;
    uint32_t extent;
    unsigned char beyond;
    uint32_t tail_start;
    unsigned char tail[34];

    SourceRow(const unsigned char* row, uint32_t s, bool repeat_edge)
        : samples(row), extent(s), beyond(repeat_edge ? row[s - 1] : 0), tail_start(s > 16 ? s - 16 : 0), tail{} {
        std::memcpy(tail, row + tail_start, s - tail_start);
        tail[s - tail_start] = tail[s - tail_start + 1] = beyond;
    }
    unsigned char operator[](uint32_t k) const { return k < extent ? samples[k] : beyond; }
    // 16 readable samples from index k on.
    const unsigned char* from(uint32_t k) const { return k < tail_start ? samples + k : tail + (k - tail_start); }
};

// Elements first to end - 1 of one output row, element by element.
inline void linear_row_plain(unsigned char* out, const SourceRow& row, const LinearAxis& steps, uint32_t first,
                             uint32_t end) {
    for (uint32_t i = first; i < end; ++i) {
        const uint32_t k = steps.index[i];
        out[i] = steps.value(i, row[k], row[k + 1]);
    }
}

// out = the interpolation between blocks a and b with the exact weight W.
void interpolate_in_int32(unsigned char* out, const unsigned char* a, const unsigned char* b, size_t n,
                          int32_t weight);

// The AVX2 fast paths (image/resize_avx2.cpp). Each gives exactly what the
// plain form beside it gives; they run only where avx2_supported() is true.
bool avx2_supported();
// The groups of four targets of a row along x (usable ones only where the
// shuffle can gather them).
std::vector<PairGroup> pair_groups(const LinearAxis& steps);
// Elements 0 to 4 x groups.size() - 1 of one output row.
void linear_row_in_groups(unsigned char* out, const SourceRow& row, const std::vector<PairGroup>& groups,
                          const LinearAxis& steps);
// interpolate_in_int32, 32 elements at a time.
void interpolate_in_pairs(unsigned char* out, const unsigned char* a, const unsigned char* b, size_t n,
                          int32_t weight);

}  // namespace tavik_library::detail
