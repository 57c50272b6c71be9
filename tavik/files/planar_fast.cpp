// Fast paths of the planar conversion for the usual case, 8-bit samples into
// 8-bit planes and back, 2 to 4 channels: byte shuffles (SSSE3) move 16
// pixels at a time where a plain loop moves one. The plain loops in
// planar_p.h remain the rule; tests compare the two on every channel count.
#include "tavik/files/planar_fast_p.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TAVIK_FILES_SHUFFLES 1
#endif

namespace tavik_library::files {

#ifdef TAVIK_FILES_SHUFFLES
namespace {

// Shuffle masks for `channels` planes: take[p][r] picks from interleaved
// register r the bytes of plane p; put[p][r] places plane p's bytes into
// interleaved register r. Bytes not picked are 0x80, which shuffles to 0.
struct Masks {
    alignas(16) uint8_t take[4][4][16];
    alignas(16) uint8_t put[4][4][16];
    explicit Masks(uint32_t channels) {
        for (uint32_t p = 0; p < channels; ++p) {
            for (uint32_t r = 0; r < channels; ++r) {
                for (uint32_t j = 0; j < 16; ++j) {
                    const uint32_t position = channels * j + p;
                    take[p][r][j] = static_cast<uint8_t>(position / 16 == r ? position % 16 : 0x80);
                    const uint32_t k = 16 * r + j;
                    put[p][r][j] = static_cast<uint8_t>(k % channels == p ? k / channels : 0x80);
                }
            }
        }
    }
};

const Masks& masks(uint32_t channels) {
    static const Masks two(2), three(3), four(4);
    return channels == 2 ? two : channels == 3 ? three : four;
}

__m128i mask(const uint8_t* bytes) { return _mm_load_si128(reinterpret_cast<const __m128i*>(bytes)); }

template <uint32_t channels>
__attribute__((target("ssse3"))) size_t deinterleave_shuffled(const uint8_t* samples, size_t pixels,
                                                               uint8_t* const* planes) {
    const Masks& m = masks(channels);
    size_t i = 0;
    for (; i + 16 <= pixels; i += 16) {
        __m128i in[channels];
        for (uint32_t r = 0; r < channels; ++r) {
            in[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + channels * i + 16 * r));
        }
        for (uint32_t p = 0; p < channels; ++p) {
            __m128i out = _mm_shuffle_epi8(in[0], mask(m.take[p][0]));
            for (uint32_t r = 1; r < channels; ++r) out = _mm_or_si128(out, _mm_shuffle_epi8(in[r], mask(m.take[p][r])));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(planes[p] + i), out);
        }
    }
    return i;
}

template <uint32_t channels>
__attribute__((target("ssse3"))) size_t interleave_shuffled(const uint8_t* const* planes, size_t pixels,
                                                             uint8_t* samples) {
    const Masks& m = masks(channels);
    size_t i = 0;
    for (; i + 16 <= pixels; i += 16) {
        __m128i in[channels];
        for (uint32_t p = 0; p < channels; ++p) in[p] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(planes[p] + i));
        for (uint32_t r = 0; r < channels; ++r) {
            __m128i out = _mm_shuffle_epi8(in[0], mask(m.put[0][r]));
            for (uint32_t p = 1; p < channels; ++p) out = _mm_or_si128(out, _mm_shuffle_epi8(in[p], mask(m.put[p][r])));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(samples + channels * i + 16 * r), out);
        }
    }
    return i;
}

bool has_shuffles() {
    static const bool supported = __builtin_cpu_supports("ssse3");
    return supported;
}

}  // namespace
#endif

size_t deinterleave_bytes_fast(const uint8_t* samples, size_t pixels, uint32_t channels, uint8_t* const* planes) {
#ifdef TAVIK_FILES_SHUFFLES
    if (has_shuffles()) {
        switch (channels) {
            case 2: return deinterleave_shuffled<2>(samples, pixels, planes);
            case 3: return deinterleave_shuffled<3>(samples, pixels, planes);
            case 4: return deinterleave_shuffled<4>(samples, pixels, planes);
            default: break;
        }
    }
#endif
    (void)samples, (void)pixels, (void)channels, (void)planes;
    return 0;
}

size_t interleave_bytes_fast(const uint8_t* const* planes, size_t pixels, uint32_t channels, uint8_t* samples) {
#ifdef TAVIK_FILES_SHUFFLES
    if (has_shuffles()) {
        switch (channels) {
            case 2: return interleave_shuffled<2>(planes, pixels, samples);
            case 3: return interleave_shuffled<3>(planes, pixels, samples);
            case 4: return interleave_shuffled<4>(planes, pixels, samples);
            default: break;
        }
    }
#endif
    (void)planes, (void)pixels, (void)channels, (void)samples;
    return 0;
}

}  // namespace tavik_library::files
