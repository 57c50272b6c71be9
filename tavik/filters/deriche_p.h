// The recursive Gaussian's AVX2 block filters, shared by filters/deriche.cpp
// and filters/deriche_avx2.cpp. Private to the library.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tavik_library::detail {

// The single-precision coefficients of a sigma, as the filter computes
// them: a0, a1, a2, a3, b1, b2, coefp, coefn (for the check that every
// platform computes the same ones).
std::array<float, 8> deriche_coefficients(float sigma);

// The coefficients of one sigma, in this order, and whether every sum of
// the two passes on inputs 0 to 255 is known to stay below 2^30 in size.
struct DericheCoefficients {
    double a0, a1, a2, a3, b1, b2, coefp, coefn;
    bool small_sums;
};

// 4 lines this long or longer are filtered in segments, with a work array of
// long_line_work(n) doubles. Shorter ones keep every value of their first
// half, n x 4 doubles (4 MiB at most), which the caches still hold.
constexpr uint32_t long_line = 131072;
size_t long_line_work(uint32_t n);

// Filter 8 or 4 lines of length n >= 4 lying side by side (element i of line
// j at lines[i * stride + j]) exactly as the plain block filter does, with
// `saved` holding n x 8 or n x 4 doubles (4 long lines: long_line_work(n)).
// Run only where avx2_supported() is true.
void filter_8_lines_avx2(const DericheCoefficients& k, uint8_t* lines, size_t stride, uint32_t n, double* saved);
void filter_4_lines_avx2(const DericheCoefficients& k, uint8_t* lines, size_t stride, uint32_t n, double* saved);

// The first `count` of 4 rows of n elements each (rows may repeat, as
// interleave_rows_avx2 takes them), filtered through `tile` (n x 4 bytes)
// exactly as interleave_rows_avx2, filter_4_lines_avx2 on the tile and
// deinterleave_rows_avx2 would, with `saved` as filter_4_lines_avx2 takes it.
void filter_4_rows_avx2(const DericheCoefficients& k, uint8_t* const rows[4], uint32_t count, uint32_t n,
                        uint8_t* tile, double* saved);

// Rows side by side in a tile and back, with AVX2: tile[i * lanes + r] =
// rows[r][i] for i < n, lanes 4 or 8 (rows may repeat); the way back writes
// the first `count` rows only.
void interleave_rows_avx2(const uint8_t* const rows[], uint32_t lanes, uint32_t n, uint8_t* tile);
void deinterleave_rows_avx2(const uint8_t* tile, uint32_t lanes, uint32_t n, uint8_t* const rows[], uint32_t count);

// Whether the processor has AVX2 (image/resize_avx2.cpp).
bool avx2_supported();

}  // namespace tavik_library::detail
