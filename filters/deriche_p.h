// The recursive Gaussian's AVX2 block filter, shared by filters/deriche.cpp
// and filters/deriche_avx2.cpp. Private to the library.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tavik_library::detail {

// The coefficients of one sigma, in this order.
struct DericheCoefficients {
    double a0, a1, a2, a3, b1, b2, coefp, coefn;
};

// Filters 16 lines of length n >= 2 lying side by side (element i of line j
// at lines[i * stride + j]) exactly as the plain block filter does, with
// `causal` holding n x 16 doubles. Runs only where avx2_supported() is true.
void filter_16_lines_avx2(const DericheCoefficients& k, uint8_t* lines, size_t stride, uint32_t n, double* causal);

// Whether the processor has AVX2 (image/resize_avx2.cpp).
bool avx2_supported();

}  // namespace tavik_library::detail
