// The recursive Gaussian on 16 lines side by side with AVX2: four vectors of
// four doubles per row, the recursion state held in registers, each input
// row converted once per pass. Every value is computed with the operations
// of the plain block filter in filters/deriche.cpp, in the same order, with
// separate multiplies and adds (no fused ones), so the results are the same.
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "filters/deriche_p.h"
#include "image/pixel_math_p.h"

namespace tavik_library::detail {

#if defined(__x86_64__) || defined(__i386__)

namespace {

using Row = __m256d[4];

__attribute__((target("avx2"))) inline __m256d mul(__m256d a, __m256d b) { return _mm256_mul_pd(a, b); }
__attribute__((target("avx2"))) inline __m256d add(__m256d a, __m256d b) { return _mm256_add_pd(a, b); }

// The 16 bytes of a row as four vectors of doubles.
__attribute__((target("avx2"))) inline void load_row(const uint8_t* from, Row out) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    out[0] = _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(bytes));
    out[1] = _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_srli_si128(bytes, 4)));
    out[2] = _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_srli_si128(bytes, 8)));
    out[3] = _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_srli_si128(bytes, 12)));
}

// The output rule of the plain filter: clamped to the 32-bit range (a NaN
// to its lower end), truncated, low 8 bits; a row with a value at either end
// of the range is converted again element by element by the exact rule.
__attribute__((target("avx2"))) inline void store_row(const double* values, uint8_t* out) {
    const __m256d lowest = _mm256_set1_pd(-2147483648.0), highest = _mm256_set1_pd(2147483647.0);
    __m128i words[4];
    __m128i at_limit = _mm_setzero_si128();
    for (int v = 0; v < 4; ++v) {
        // max_pd(x, lowest) is x > lowest ? x : lowest, min_pd(x, highest)
        // x < highest ? x : highest: the plain rule's two comparisons.
        const __m256d clamped = _mm256_min_pd(_mm256_max_pd(_mm256_loadu_pd(values + 4 * v), lowest), highest);
        words[v] = _mm256_cvttpd_epi32(clamped);
        at_limit = _mm_or_si128(at_limit, _mm_or_si128(_mm_cmpeq_epi32(words[v], _mm_set1_epi32(INT32_MIN)),
                                                       _mm_cmpeq_epi32(words[v], _mm_set1_epi32(INT32_MAX))));
    }
    if (!_mm_testz_si128(at_limit, at_limit)) {
        for (int j = 0; j < 16; ++j) out[j] = low_8_bits(values[j]);
        return;
    }
    const __m128i low_bits = _mm_set1_epi32(0xFF);
    const __m128i first = _mm_packus_epi32(_mm_and_si128(words[0], low_bits), _mm_and_si128(words[1], low_bits));
    const __m128i second = _mm_packus_epi32(_mm_and_si128(words[2], low_bits), _mm_and_si128(words[3], low_bits));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(first, second));
}

}  // namespace

__attribute__((target("avx2"))) void filter_16_lines_avx2(const DericheCoefficients& k, uint8_t* lines,
                                                          size_t stride, uint32_t n, double* causal) {
    const __m256d a0 = _mm256_set1_pd(k.a0), a1 = _mm256_set1_pd(k.a1), a2 = _mm256_set1_pd(k.a2),
                  a3 = _mm256_set1_pd(k.a3), b1 = _mm256_set1_pd(k.b1), b2 = _mm256_set1_pd(k.b2),
                  coefp = _mm256_set1_pd(k.coefp), coefn = _mm256_set1_pd(k.coefn);
    const auto row = [&](uint32_t i) { return lines + i * stride; };
    const auto sums = [&](uint32_t i) { return causal + size_t{i} * 16; };

    // Causal pass: y0 = coefp x0, y1 = a0 x1 + coefn x0, then
    // yi = a0 xi + a1 x(i-1) + b1 y(i-1) + b2 y(i-2), left to right.
    Row x1, y1, y2;
    {
        Row first;
        load_row(row(0), first);
        load_row(row(1), x1);
        for (int v = 0; v < 4; ++v) {
            y2[v] = mul(coefp, first[v]);
            y1[v] = add(mul(a0, x1[v]), mul(coefn, first[v]));
            _mm256_storeu_pd(sums(0) + 4 * v, y2[v]);
            _mm256_storeu_pd(sums(1) + 4 * v, y1[v]);
        }
    }
    for (uint32_t i = 2; i < n; ++i) {
        Row x;
        load_row(row(i), x);
        double* const yi = sums(i);
        for (int v = 0; v < 4; ++v) {
            const __m256d y = add(add(add(mul(a0, x[v]), mul(a1, x1[v])), mul(b1, y1[v])), mul(b2, y2[v]));
            _mm256_storeu_pd(yi + 4 * v, y);
            y2[v] = y1[v];
            y1[v] = y;
            x1[v] = x[v];
        }
    }

    // Anti-causal pass: c = coefn x(n-1) added to the last two sums, then
    // c = a2 x(i+1) + a3 x(i+2) + b1 c(i+1) + b2 c(i+2), each added to sum i;
    // row i + 2 is written once its input is no longer read.
    Row next1, next2, c1, c2;
    load_row(row(n - 1), next2);
    load_row(row(n - 2), next1);
    for (int v = 0; v < 4; ++v) {
        const __m256d c = mul(coefn, next2[v]);
        c1[v] = c2[v] = c;
        _mm256_storeu_pd(sums(n - 1) + 4 * v, add(_mm256_loadu_pd(sums(n - 1) + 4 * v), c));
        _mm256_storeu_pd(sums(n - 2) + 4 * v, add(_mm256_loadu_pd(sums(n - 2) + 4 * v), c));
    }
    for (uint32_t i = n - 2; i-- > 0;) {
        Row x;
        load_row(row(i), x);
        double* const yi = sums(i);
        for (int v = 0; v < 4; ++v) {
            const __m256d c = add(add(add(mul(a2, next1[v]), mul(a3, next2[v])), mul(b1, c1[v])), mul(b2, c2[v]));
            c2[v] = c1[v];
            c1[v] = c;
            _mm256_storeu_pd(yi + 4 * v, add(_mm256_loadu_pd(yi + 4 * v), c));
            next2[v] = next1[v];
            next1[v] = x[v];
        }
        store_row(sums(i + 2), row(i + 2));
    }
    store_row(sums(1), row(1));
    store_row(sums(0), row(0));
}

#else
// Never called where avx2_supported() is false.
void filter_16_lines_avx2(const DericheCoefficients&, uint8_t*, size_t, uint32_t, double*) {}
#endif

}  // namespace tavik_library::detail
