// AVX2 fast paths of the resize modes, chosen at run time where the
// processor has AVX2 (avx2_supported()); each gives exactly the values of the
// plain form in image/resize.cpp.
#include <cstring>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "tavik/image/plain_paths_p.h"
#include "tavik/image/resize_cubic_p.h"
#include "tavik/image/resize_linear_p.h"

namespace tavik_library::detail {

std::vector<PairGroup> pair_groups(const LinearAxis& steps) {
    std::vector<PairGroup> groups(steps.index.size() / 4);
    for (size_t g = 0; g < groups.size(); ++g) {
        PairGroup& group = groups[g];
        group.base = steps.index[4 * g];
        group.usable = true;
        for (uint32_t j = 0; j < 4; ++j) {
            const size_t i = 4 * g + j;
            const uint32_t offset = steps.index[i] - group.base;
            const int32_t w = steps.weight[i];
            if (w < 0 || offset + 1 > 15) {
                group.usable = false;
                break;
            }
            const int32_t v = (int32_t{1} << LinearAxis::fraction_bits) - w;
            group.shuffle[4 * j] = uint8_t(offset);
            group.shuffle[4 * j + 1] = 0x80;  // zero: the high byte of a
            group.shuffle[4 * j + 2] = uint8_t(offset + 1);
            group.shuffle[4 * j + 3] = 0x80;
            group.high[2 * j] = int16_t(v >> PairGroup::split_bits);
            group.high[2 * j + 1] = int16_t(w >> PairGroup::split_bits);
            group.low[2 * j] = int16_t(v & ((1 << PairGroup::split_bits) - 1));
            group.low[2 * j + 1] = int16_t(w & ((1 << PairGroup::split_bits) - 1));
        }
    }
    return groups;
}

#if defined(__x86_64__) || defined(__i386__)
// Four values of a group as 32-bit integers, from its 16 pairs of bytes.
__attribute__((target("avx2"))) inline __m128i group_values(const unsigned char* samples, const PairGroup& group) {
    auto load = [](const void* from) { return _mm_loadu_si128(static_cast<const __m128i*>(from)); };
    const __m128i pairs = _mm_shuffle_epi8(load(samples), load(group.shuffle));
    const __m128i high = _mm_madd_epi16(pairs, load(group.high));
    const __m128i low = _mm_madd_epi16(pairs, load(group.low));
    return _mm_srai_epi32(_mm_add_epi32(high, _mm_srai_epi32(low, PairGroup::split_bits)),
                          LinearAxis::fraction_bits - PairGroup::split_bits);
}

// One group into out[4g .. 4g + 3]; element by element when it is not usable.
__attribute__((target("avx2"))) inline void linear_group(unsigned char* out, const SourceRow& row,
                                                         const PairGroup& group, const LinearAxis& steps,
                                                         uint32_t g) {
    if (!group.usable) return linear_row_plain(out, row, steps, 4 * g, 4 * g + 4);
    const __m128i words = _mm_packs_epi32(group_values(row.from(group.base), group), _mm_setzero_si128());
    const int32_t four = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
    std::memcpy(out + 4 * g, &four, 4);
}

// Two 16-byte blocks as the halves of one register.
__attribute__((target("avx2"))) inline __m256i load_two(const void* high_half, const void* low_half) {
    return _mm256_loadu2_m128i(static_cast<const __m128i*>(high_half), static_cast<const __m128i*>(low_half));
}

// One row through the groups, two at a time in the two halves of a 256-bit
// register.
__attribute__((target("avx2"))) void linear_row_in_groups(unsigned char* out, const SourceRow& row,
                                                          const std::vector<PairGroup>& groups,
                                                          const LinearAxis& steps) {
    const uint32_t count = uint32_t(groups.size());
    uint32_t g = 0;
    for (; g + 2 <= count; g += 2) {
        const PairGroup& first = groups[g];
        const PairGroup& second = groups[g + 1];
        if (!first.usable || !second.usable) {
            linear_group(out, row, first, steps, g);
            linear_group(out, row, second, steps, g + 1);
            continue;
        }
        const __m256i pairs = _mm256_shuffle_epi8(load_two(row.from(second.base), row.from(first.base)),
                                                  load_two(second.shuffle, first.shuffle));
        const __m256i high = _mm256_madd_epi16(pairs, load_two(second.high, first.high));
        const __m256i low = _mm256_madd_epi16(pairs, load_two(second.low, first.low));
        const __m256i values = _mm256_srai_epi32(_mm256_add_epi32(high, _mm256_srai_epi32(low, PairGroup::split_bits)),
                                                 LinearAxis::fraction_bits - PairGroup::split_bits);
        const __m256i words = _mm256_packs_epi32(values, values);
        const __m256i bytes = _mm256_packus_epi16(words, words);
        // Four bytes at the bottom of each half: join them into eight.
        const __m128i eight = _mm_unpacklo_epi32(_mm256_castsi256_si128(bytes), _mm256_extracti128_si256(bytes, 1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 4 * g), eight);
    }
    if (g < count) linear_group(out, row, groups[g], steps, g);
}

#endif

#if defined(__x86_64__) || defined(__i386__)
// Two 16-bit factors in every 32-bit element.
__attribute__((target("avx2"))) inline __m256i broadcast_pair(int32_t first, int32_t second) {
    return _mm256_set1_epi32(int32_t(uint32_t(uint16_t(first)) | (uint32_t(uint16_t(second)) << 16)));
}

// The blend of eight (a, b) pairs, as in group_values().
__attribute__((target("avx2"))) inline __m256i blend_pairs(__m256i pairs, __m256i high, __m256i low) {
    const __m256i sum_high = _mm256_madd_epi16(pairs, high), sum_low = _mm256_madd_epi16(pairs, low);
    return _mm256_srai_epi32(_mm256_add_epi32(sum_high, _mm256_srai_epi32(sum_low, PairGroup::split_bits)),
                             LinearAxis::fraction_bits - PairGroup::split_bits);
}

// The same, 32 elements at a time: a and b interleaved into 16-bit pairs and
// blended by two multiply-adds.
__attribute__((target("avx2"))) void interpolate_in_pairs(unsigned char* out, const unsigned char* a,
                                                          const unsigned char* b, size_t n, int32_t weight) {
    const int32_t complement = (int32_t{1} << LinearAxis::fraction_bits) - weight;
    constexpr int32_t low_mask = (1 << PairGroup::split_bits) - 1;
    const __m256i high = broadcast_pair(complement >> PairGroup::split_bits, weight >> PairGroup::split_bits);
    const __m256i low = broadcast_pair(complement & low_mask, weight & low_mask);
    const __m256i zero = _mm256_setzero_si256();
    size_t j = 0;
    for (; j + 32 <= n; j += 32) {
        const __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + j));
        const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + j));
        // Unpacking and packing both work within each 128-bit half, so the
        // order of the elements comes out unchanged.
        const __m256i ab_low = _mm256_unpacklo_epi8(va, vb), ab_high = _mm256_unpackhi_epi8(va, vb);
        const __m256i words_low = _mm256_packs_epi32(blend_pairs(_mm256_unpacklo_epi8(ab_low, zero), high, low),
                                                     blend_pairs(_mm256_unpackhi_epi8(ab_low, zero), high, low));
        const __m256i words_high =
            _mm256_packs_epi32(blend_pairs(_mm256_unpacklo_epi8(ab_high, zero), high, low),
                               blend_pairs(_mm256_unpackhi_epi8(ab_high, zero), high, low));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j), _mm256_packus_epi16(words_low, words_high));
    }
    interpolate_in_int32(out + j, a + j, b + j, n - j, weight);
}

// Samples of tap k for the four columns from x, as doubles.
__attribute__((target("avx2"))) inline __m256d cubic_samples(const unsigned char* row, const CubicColumns& columns,
                                                             int k, uint32_t x) {
    const uint32_t* index = columns.index[k].data() + x;
    return _mm256_cvtepi32_pd(_mm_setr_epi32(row[index[0]], row[index[1]], row[index[2]], row[index[3]]));
}

// The 16 samples of group g, tap by tap: from one 16-byte read where they
// all lie in it, else one by one.
__attribute__((target("avx2"))) inline void group_samples(const unsigned char* row, const CubicColumns& columns,
                                                          uint32_t g, __m256d samples[4]) {
    if (!columns.in_one_load[g]) {
        for (int k = 0; k < 4; ++k) samples[k] = cubic_samples(row, columns, k, 4 * g);
        return;
    }
    const __m128i by_tap =
        _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + columns.base[g])),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(columns.shuffle[g].data())));
    samples[0] = _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(by_tap));
    samples[1] = _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_srli_si128(by_tap, 4)));
    samples[2] = _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_srli_si128(by_tap, 8)));
    samples[3] = _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_srli_si128(by_tap, 12)));
}

__attribute__((target("avx2"))) void cubic_expand(double* expanded, const unsigned char* row,
                                                  const CubicColumns& columns, uint32_t first_group,
                                                  uint32_t end_group) {
    for (uint32_t g = first_group; g < end_group; ++g) {
        __m256d samples[4];
        group_samples(row, columns, g, samples);
        double* const to = expanded + 16 * (g - first_group);
        for (int k = 0; k < 4; ++k) {
            _mm256_storeu_pd(to + 4 * k, _mm256_mul_pd(_mm256_loadu_pd(columns.weight[k].data() + 4 * g), samples[k]));
        }
    }
}

// Adds to `sum` the four terms of one source row for a group, from its
// expanded terms, in the order of cubic_row_plain (no fused multiply-adds).
__attribute__((target("avx2"))) inline __m256d add_row_terms(__m256d sum, const double* terms, __m256d wy) {
    for (int k = 0; k < 4; ++k) sum = _mm256_add_pd(sum, _mm256_mul_pd(_mm256_loadu_pd(terms + 4 * k), wy));
    return sum;
}

// float(value) truncated to 32 bits, its low 8 bits, for four columns.
__attribute__((target("avx2"))) inline void store_four(unsigned char* target, __m256d sum) {
    const __m128i values = _mm_and_si128(_mm_cvttps_epi32(_mm256_cvtpd_ps(sum)), _mm_set1_epi32(0xFF));
    const __m128i words = _mm_packus_epi32(values, values);
    const int32_t four = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
    std::memcpy(target, &four, 4);
}

// Four groups side by side, so that the additions of one sum overlap those
// of the others.
__attribute__((target("avx2"))) void cubic_groups_avx2(unsigned char* target, const double* const expanded[4],
                                                       const double row_weights[4], uint32_t first_group,
                                                       uint32_t end_group) {
    const __m256d wy[4] = {_mm256_set1_pd(row_weights[0]), _mm256_set1_pd(row_weights[1]),
                           _mm256_set1_pd(row_weights[2]), _mm256_set1_pd(row_weights[3])};
    uint32_t g = first_group;
    for (; g + 4 <= end_group; g += 4) {
        const size_t i = 16 * size_t{g - first_group};
        __m256d s0 = _mm256_setzero_pd(), s1 = s0, s2 = s0, s3 = s0;
        for (int r = 0; r < 4; ++r) {
            s0 = add_row_terms(s0, expanded[r] + i, wy[r]);
            s1 = add_row_terms(s1, expanded[r] + i + 16, wy[r]);
            s2 = add_row_terms(s2, expanded[r] + i + 32, wy[r]);
            s3 = add_row_terms(s3, expanded[r] + i + 48, wy[r]);
        }
        store_four(target + 4 * g, s0);
        store_four(target + 4 * g + 4, s1);
        store_four(target + 4 * g + 8, s2);
        store_four(target + 4 * g + 12, s3);
    }
    for (; g < end_group; ++g) {
        const size_t i = 16 * size_t{g - first_group};
        __m256d sum = _mm256_setzero_pd();
        for (int r = 0; r < 4; ++r) sum = add_row_terms(sum, expanded[r] + i, wy[r]);
        store_four(target + 4 * g, sum);
    }
}

bool avx2_supported() {
    static const bool supported = __builtin_cpu_supports("avx2");
    return supported && !plain_paths_only();
}
#else
// Never called where avx2_supported() is false.
void linear_row_in_groups(unsigned char*, const SourceRow&, const std::vector<PairGroup>&, const LinearAxis&) {}
void interpolate_in_pairs(unsigned char* out, const unsigned char* a, const unsigned char* b, size_t n,
                          int32_t weight) {
    interpolate_in_int32(out, a, b, n, weight);
}
void cubic_expand(double*, const unsigned char*, const CubicColumns&, uint32_t, uint32_t) {}
void cubic_groups_avx2(unsigned char*, const double* const[4], const double[4], uint32_t, uint32_t) {}
bool avx2_supported() { return false; }
#endif

}  // namespace tavik_library::detail
