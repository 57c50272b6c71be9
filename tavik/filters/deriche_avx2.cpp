// The recursive Gaussian on 4 or 8 lines side by side with AVX2, one or two
// vectors of four doubles per row. The causal pass runs from the first row
// and the anti-causal pass from the last at the same time, so two
// independent recursions hide each other's latency: until they meet in the
// middle each keeps its results in the work array, after that each adds its
// own result to the other's stored one and writes the output row at once.
// Every value is computed with the operations of the plain block filter in
// filters/deriche.cpp, in the same order, with separate multiplies and adds
// (no fused ones), so the results are the same; a sum Y + c is the same
// double whichever pass completes it.
#include <algorithm>
#include <cstring>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "tavik/filters/deriche_p.h"
#include "tavik/image/pixel_math_p.h"

namespace tavik_library::detail {

namespace {

// Long lines of 4 lanes are filtered in segments of this many rows. The
// number is odd so that rows a whole number of segments apart (the chains
// of filter_long_4 run that far apart) do not fall on the same place in a
// 4 KiB page, where a load waits for an unrelated store.
constexpr uint32_t long_segment = 1001;

// Doubles kept of a segment of up to 2 long_segment - 1 rows: for each row
// from -1 to its length + 1, its input and its result, on whole cache lines.
constexpr size_t segment_work = (2 * long_segment + 2) * 8;

}  // namespace

size_t long_line_work(uint32_t n) {
    const size_t states = size_t{n} / long_segment * 16;  // at most 16 doubles per segment
    const size_t alignment = 8;
    return states + alignment + 4 * segment_work;
}

#if defined(__x86_64__) || defined(__i386__)

namespace {

#define TAVIK_AVX2 __attribute__((target("avx2"), always_inline)) inline

TAVIK_AVX2 __m256d mul(__m256d a, __m256d b) { return _mm256_mul_pd(a, b); }
TAVIK_AVX2 __m256d add(__m256d a, __m256d b) { return _mm256_add_pd(a, b); }

// The 4 V bytes of a row as V vectors of doubles.
template <int V>
TAVIK_AVX2 void load_row(const uint8_t* from, __m256d out[V]) {
    if constexpr (V == 2) {
        const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from));
        out[0] = _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(bytes));
        out[1] = _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_srli_si128(bytes, 4)));
    } else {
        int32_t word;
        std::memcpy(&word, from, 4);
        out[0] = _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(word)));
    }
}

// Four values by the exact output rule, out of line so that the loops that
// may need it keep their registers.
__attribute__((target("avx2"), noinline, cold)) void store_exactly(__m256d sums, uint8_t* out) {
    double values[4];
    _mm256_storeu_pd(values, sums);
    for (int j = 0; j < 4; ++j) out[j] = low_8_bits(values[j]);
}

// The output rule of the plain filter: truncated toward zero, low 8 bits.
// The conversion gives INT32_MIN for a NaN and for anything outside the
// 32-bit range; when the sums are not known to stay well inside it
// (`checked`), a row holding that value is converted again element by
// element by the exact rule (which gives the same for a true INT32_MIN).
template <int V, bool checked>
TAVIK_AVX2 void store_row(const __m256d sums[V], uint8_t* out) {
    __m128i words[V];
    __m128i at_limit = _mm_setzero_si128();
    for (int v = 0; v < V; ++v) {
        words[v] = _mm256_cvttpd_epi32(sums[v]);
        if constexpr (checked) {
            at_limit = _mm_or_si128(at_limit, _mm_cmpeq_epi32(words[v], _mm_set1_epi32(INT32_MIN)));
        }
    }
    if (checked && !_mm_testz_si128(at_limit, at_limit)) [[unlikely]] {
        for (int v = 0; v < V; ++v) store_exactly(sums[v], out + 4 * v);
        return;
    }
    // The low byte of each 32-bit word, in order.
    const __m128i low_bytes = _mm_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    if constexpr (V == 2) {
        const __m128i high_bytes = _mm_setr_epi8(-1, -1, -1, -1, 0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1);
        const __m128i bytes = _mm_or_si128(_mm_shuffle_epi8(words[0], low_bytes),
                                           _mm_shuffle_epi8(words[1], high_bytes));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), bytes);
    } else {
        const int32_t word = _mm_cvtsi128_si32(_mm_shuffle_epi8(words[0], low_bytes));
        std::memcpy(out, &word, 4);
    }
}

// interleave<L>: 16 columns of L rows into 16 tile rows of L bytes.
template <int L>
TAVIK_AVX2 void interleave_16(const uint8_t* const rows[], uint32_t i, uint8_t* tile) {
    const auto load = [&](int r) __attribute__((target("avx2"))) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[r] + i));
    };
    const auto store = [&](int k, __m128i v) __attribute__((target("avx2"))) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(tile + size_t{i} * L + 16 * k), v);
    };
    if constexpr (L == 4) {
        const __m128i a0 = load(0), a1 = load(1), a2 = load(2), a3 = load(3);
        const __m128i b0 = _mm_unpacklo_epi8(a0, a1), b1 = _mm_unpackhi_epi8(a0, a1);
        const __m128i b2 = _mm_unpacklo_epi8(a2, a3), b3 = _mm_unpackhi_epi8(a2, a3);
        store(0, _mm_unpacklo_epi16(b0, b2));
        store(1, _mm_unpackhi_epi16(b0, b2));
        store(2, _mm_unpacklo_epi16(b1, b3));
        store(3, _mm_unpackhi_epi16(b1, b3));
    } else {
        __m128i b[8], c[8];
        for (int r = 0; r < 8; r += 2) {
            const __m128i x = load(r), y = load(r + 1);
            b[r] = _mm_unpacklo_epi8(x, y);      // columns 0 to 7 of rows r, r + 1
            b[r + 1] = _mm_unpackhi_epi8(x, y);  // columns 8 to 15
        }
        for (int h = 0; h < 2; ++h) {
            // Rows 4 h to 4 h + 3, four columns per vector.
            c[4 * h + 0] = _mm_unpacklo_epi16(b[4 * h + 0], b[4 * h + 2]);
            c[4 * h + 1] = _mm_unpackhi_epi16(b[4 * h + 0], b[4 * h + 2]);
            c[4 * h + 2] = _mm_unpacklo_epi16(b[4 * h + 1], b[4 * h + 3]);
            c[4 * h + 3] = _mm_unpackhi_epi16(b[4 * h + 1], b[4 * h + 3]);
        }
        for (int q = 0; q < 4; ++q) {
            store(2 * q, _mm_unpacklo_epi32(c[q], c[4 + q]));
            store(2 * q + 1, _mm_unpackhi_epi32(c[q], c[4 + q]));
        }
    }
}

// The reverse: 16 tile rows of L bytes into 16 columns of the first `count`
// rows.
template <int L>
TAVIK_AVX2 void deinterleave_16(const uint8_t* tile, uint32_t i, uint8_t* const rows[], uint32_t count) {
    const auto load = [&](int k) __attribute__((target("avx2"))) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(tile + size_t{i} * L + 16 * k));
    };
    __m128i out[L];
    if constexpr (L == 4) {
        // Each vector: four columns of the four rows; gathered row by row,
        // then the 4 x 4 words transposed.
        const __m128i by_row = _mm_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
        __m128i u[4];
        for (int k = 0; k < 4; ++k) u[k] = _mm_shuffle_epi8(load(k), by_row);
        const __m128i v0 = _mm_unpacklo_epi32(u[0], u[1]), v1 = _mm_unpackhi_epi32(u[0], u[1]);
        const __m128i v2 = _mm_unpacklo_epi32(u[2], u[3]), v3 = _mm_unpackhi_epi32(u[2], u[3]);
        out[0] = _mm_unpacklo_epi64(v0, v2);
        out[1] = _mm_unpackhi_epi64(v0, v2);
        out[2] = _mm_unpacklo_epi64(v1, v3);
        out[3] = _mm_unpackhi_epi64(v1, v3);
    } else {
        // Each vector: two columns of the eight rows; as eight 2-byte words,
        // one per row, then the 8 x 8 words transposed.
        const __m128i by_row = _mm_setr_epi8(0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15);
        __m128i u[8], v[8], x[8];
        for (int k = 0; k < 8; ++k) u[k] = _mm_shuffle_epi8(load(k), by_row);
        for (int k = 0; k < 8; k += 2) {
            v[k] = _mm_unpacklo_epi16(u[k], u[k + 1]);
            v[k + 1] = _mm_unpackhi_epi16(u[k], u[k + 1]);
        }
        for (int h = 0; h < 2; ++h) {
            x[4 * h + 0] = _mm_unpacklo_epi32(v[4 * h + 0], v[4 * h + 2]);
            x[4 * h + 1] = _mm_unpackhi_epi32(v[4 * h + 0], v[4 * h + 2]);
            x[4 * h + 2] = _mm_unpacklo_epi32(v[4 * h + 1], v[4 * h + 3]);
            x[4 * h + 3] = _mm_unpackhi_epi32(v[4 * h + 1], v[4 * h + 3]);
        }
        for (int q = 0; q < 4; ++q) {
            out[2 * q] = _mm_unpacklo_epi64(x[q], x[4 + q]);
            out[2 * q + 1] = _mm_unpackhi_epi64(x[q], x[4 + q]);
        }
    }
    for (uint32_t r = 0; r < count; ++r) _mm_storeu_si128(reinterpret_cast<__m128i*>(rows[r] + i), out[r]);
}

// Rows from to to - 1 of the tile, from the L rows and back.
template <int L>
TAVIK_AVX2 void interleave_range(const uint8_t* const rows[], uint32_t from, uint32_t to, uint8_t* tile) {
    uint32_t i = from;
    for (; i + 16 <= to; i += 16) interleave_16<L>(rows, i, tile);
    for (; i < to; ++i) {
        for (uint32_t r = 0; r < L; ++r) tile[size_t{i} * L + r] = rows[r][i];
    }
}
template <int L>
TAVIK_AVX2 void deinterleave_range(const uint8_t* tile, uint32_t from, uint32_t to, uint8_t* const rows[],
                                   uint32_t count) {
    uint32_t i = from;
    for (; i + 16 <= to; i += 16) deinterleave_16<L>(tile, i, rows, count);
    for (; i < to; ++i) {
        for (uint32_t r = 0; r < count; ++r) rows[r][i] = tile[size_t{i} * L + r];
    }
}

// Filters 4 V lines side by side. Each pass computes its input terms from
// the rows as it reaches them, in the time its recursion's latency leaves
// free, and the work array holds one value per element: the first half's
// results, which the other pass meets in the second half. Two rows a round,
// the state vectors exchanging roles, so that no value is copied between
// registers. Eight lines (V = 2) is the widest block: the state of sixteen,
// 28 vectors, would not fit in the 16 registers, and measured slower.
template <int V, bool checked>
TAVIK_AVX2 void filter_in_place(const DericheCoefficients& k, uint8_t* lines, size_t stride, uint32_t n,
                                double* saved) {
    constexpr int L = 4 * V;
    const __m256d a0 = _mm256_set1_pd(k.a0), a1 = _mm256_set1_pd(k.a1), a2 = _mm256_set1_pd(k.a2),
                  a3 = _mm256_set1_pd(k.a3), b1 = _mm256_set1_pd(k.b1), b2 = _mm256_set1_pd(k.b2);
    const auto row = [&](uint32_t i) __attribute__((target("avx2"))) { return lines + i * stride; };
    const auto slot = [&](uint32_t i) __attribute__((target("avx2"))) { return saved + size_t{i} * L; };
    // Causal: the input x(i-1) and the results y(i-1), y(i-2) before row i;
    // x0 holds row 0, then takes each next input. Anti-causal: the inputs
    // x(j+1), x(j+2) and the results c(j+1), c(j+2) before row j.
    __m256d x1[V], x0[V], y1[V], y2[V], next1[V], next2[V], c1[V], c2[V];
    {
        const __m256d coefp = _mm256_set1_pd(k.coefp), coefn = _mm256_set1_pd(k.coefn);
        load_row<V>(row(0), x0);
        load_row<V>(row(1), x1);
        load_row<V>(row(n - 1), next2);
        load_row<V>(row(n - 2), next1);
        for (int v = 0; v < V; ++v) {
            y2[v] = mul(coefp, x0[v]);
            y1[v] = add(mul(a0, x1[v]), mul(coefn, x0[v]));
            c1[v] = c2[v] = mul(coefn, next2[v]);
        }
        for (int v = 0; v < V; ++v) {
            _mm256_storeu_pd(slot(0) + 4 * v, y2[v]);
            _mm256_storeu_pd(slot(1) + 4 * v, y1[v]);
            _mm256_storeu_pd(slot(n - 1) + 4 * v, c1[v]);
            _mm256_storeu_pd(slot(n - 2) + 4 * v, c1[v]);
        }
    }

    // One step at a row, reading its input before anything is written to
    // it: the input goes to `x`, the result replaces `older`.
    const auto causal = [&](const uint8_t* in, const __m256d last[V], __m256d x[V], const __m256d previous[V],
                            __m256d older[V]) __attribute__((target("avx2"), always_inline)) {
        load_row<V>(in, x);
        for (int v = 0; v < V; ++v) {
            older[v] = add(add(add(mul(a0, x[v]), mul(a1, last[v])), mul(b1, previous[v])), mul(b2, older[v]));
        }
    };
    // The input goes to `second` (the one two rows on until then), the
    // result replaces `older`.
    const auto anticausal = [&](const uint8_t* in, const __m256d first[V], __m256d second[V],
                                const __m256d previous[V], __m256d older[V])
        __attribute__((target("avx2"), always_inline)) {
        __m256d terms[V];
        for (int v = 0; v < V; ++v) terms[v] = add(mul(a2, first[v]), mul(a3, second[v]));
        load_row<V>(in, second);
        for (int v = 0; v < V; ++v) older[v] = add(add(terms[v], mul(b1, previous[v])), mul(b2, older[v]));
    };
    const auto keep = [](double* to, const __m256d values[V]) __attribute__((target("avx2"), always_inline)) {
        for (int v = 0; v < V; ++v) _mm256_storeu_pd(to + 4 * v, values[v]);
    };
    const auto finish = [](uint8_t* out, const double* other, const __m256d values[V])
        __attribute__((target("avx2"), always_inline)) {
        __m256d sums[V];
        for (int v = 0; v < V; ++v) sums[v] = add(values[v], _mm256_loadu_pd(other + 4 * v));
        store_row<V, checked>(sums, out);
    };
    const auto swap = [](__m256d a[V], __m256d b[V]) __attribute__((target("avx2"), always_inline)) {
        for (int v = 0; v < V; ++v) std::swap(a[v], b[v]);
    };

    // The causal pass at row i (`up`, its kept value at `up_kept`), the
    // anti-causal one at the row `down` (kept value at `down_kept`), which
    // starts at n - 3. Pointers stepped by
    // adds keep the address arithmetic out of the loops' instructions.
    const uint32_t h = n / 2;
    uint32_t i = 2;
    uint8_t* up = row(i);
    uint8_t* down = row(n - 3);
    double* up_kept = slot(i);
    double* down_kept = slot(n - 3);
    const ptrdiff_t s = static_cast<ptrdiff_t>(stride);
    const auto advance = [&](uint32_t rows) __attribute__((target("avx2"), always_inline)) {
        i += rows;
        up += rows * s;
        down -= rows * s;
        up_kept += rows * L;
        down_kept -= rows * L;
    };
    // After one step alone: the roles back as the next round expects them.
    const auto causal_done = [&] __attribute__((target("avx2"), always_inline)) {
        swap(x1, x0);
        swap(y1, y2);
    };
    const auto anticausal_done = [&] __attribute__((target("avx2"), always_inline)) {
        swap(next1, next2);
        swap(c1, c2);
    };

    // First half: the causal pass over rows 2 to h - 1 keeps its results,
    // the anti-causal one over rows n - 3 down to h (one more row when n is
    // odd).
    for (; i + 1 < h; advance(2)) {
        causal(up, x1, x0, y1, y2);
        anticausal(down, next1, next2, c1, c2);
        keep(up_kept, y2);
        keep(down_kept, c2);
        causal(up + s, x0, x1, y2, y1);
        anticausal(down - s, next2, next1, c2, c1);
        keep(up_kept + L, y1);
        keep(down_kept - L, c1);
    }
    if (i < h) {
        causal(up, x1, x0, y1, y2);
        anticausal(down, next1, next2, c1, c2);
        keep(up_kept, y2);
        keep(down_kept, c2);
        causal_done();
        anticausal_done();
        advance(1);
    }
    if (n % 2 == 1) {
        anticausal(down, next1, next2, c1, c2);
        keep(down_kept, c2);
        anticausal_done();
        down -= s;
        down_kept -= L;
    }
    // Second half: each pass meets the other's kept results.
    uint32_t left = h;  // anti-causal rows still to do
    for (; left >= 2; left -= 2, advance(2)) {
        causal(up, x1, x0, y1, y2);
        anticausal(down, next1, next2, c1, c2);
        finish(up, up_kept, y2);
        finish(down, down_kept, c2);
        causal(up + s, x0, x1, y2, y1);
        anticausal(down - s, next2, next1, c2, c1);
        finish(up + s, up_kept + L, y1);
        finish(down - s, down_kept - L, c1);
    }
    if (left == 1) {
        causal(up, x1, x0, y1, y2);
        anticausal(down, next1, next2, c1, c2);
        finish(up, up_kept, y2);
        finish(down, down_kept, c2);
        causal_done();
        advance(1);
    }
    if (i < n) {
        causal(up, x1, x0, y1, y2);
        finish(up, up_kept, y2);
    }
}

// The state of one line block's recursions at a row.
struct Causal {
    __m256d x1, y1, y2;  // x(i-1), y(i-1), y(i-2) before row i
};
struct Anticausal {
    __m256d next1, next2, c1, c2;  // x(j+1), x(j+2), c(j+1), c(j+2) before row j
};

// A state to and from the work array, vector by vector: copying the whole
// structure would make the compiler keep the state in memory.
template <typename State>
TAVIK_AVX2 void keep_state(const State& state, double* to) {
    const __m256d* const vectors = reinterpret_cast<const __m256d*>(&state);
    for (size_t v = 0; v < sizeof(State) / sizeof(__m256d); ++v) _mm256_storeu_pd(to + 4 * v, vectors[v]);
}
template <typename State>
TAVIK_AVX2 State kept_state(const double* from) {
    State state;
    __m256d* const vectors = reinterpret_cast<__m256d*>(&state);
    for (size_t v = 0; v < sizeof(State) / sizeof(__m256d); ++v) vectors[v] = _mm256_loadu_pd(from + 4 * v);
    return state;
}

// 4 long lines side by side, with a work array that stays in the caches.
// Each recursion is one chain of dependent steps whose latency, not the
// processor's throughput, sets the pace; so the two main chains run over
// the whole lines once, and the spare throughput finishes the rows as they
// go. The lines are cut at the middle h into segments: below h counting
// down from it, above h counting up, the outermost of each side longer.
//
// - First half: the causal chain runs from row 0 to h, the anti-causal one
//   from row n - 1 down to h, keeping only their states at the start of
//   every segment below h and at the end of every one above it.
// - Second half, in rounds: in round m the causal chain goes on over the
//   m-th segment above h and the anti-causal one over the m-th below it,
//   each keeping its inputs (as doubles) and its results; two more chains
//   run beside them over the (m - 1)-th segments: the anti-causal pass again
//   from the kept state at the end of the upper one, the causal pass again
//   from the start of the lower one, each adding the kept results and
//   writing the output rows. Every chain reads its inputs where they were
//   kept, as no later step reads the rows written, and holds only its two
//   last values in registers.
//
// A pass computed again is the first one's own values: the same operations
// from the same state.
//
// Lines given as separate rows (`planes`, the first `count` of four written
// back) are filtered in `lines` as a tile, stride 4: their rows are moved in
// a chunk ahead of the first half's chains and back out segment by segment
// as the second half finishes them, while they are still in the caches.
template <bool checked>
TAVIK_AVX2 void filter_long_4(const DericheCoefficients& k, uint8_t* lines, size_t stride, uint32_t n,
                              double* saved, uint8_t* const planes[], uint32_t count) {
    const __m256d a0 = _mm256_set1_pd(k.a0), a1 = _mm256_set1_pd(k.a1), a2 = _mm256_set1_pd(k.a2),
                  a3 = _mm256_set1_pd(k.a3), b1 = _mm256_set1_pd(k.b1), b2 = _mm256_set1_pd(k.b2),
                  coefn = _mm256_set1_pd(k.coefn);
    const auto row = [&](uint32_t i) __attribute__((target("avx2"))) { return lines + i * stride; };
    const auto load = [&](const uint8_t* from) __attribute__((target("avx2"), always_inline)) {
        __m256d x[1];
        load_row<1>(from, x);
        return x[0];
    };
    const auto anticausal = [&](Anticausal& s, uint32_t j) __attribute__((target("avx2"), always_inline)) {
        const __m256d x = load(row(j));
        const __m256d c = add(add(add(mul(a2, s.next1), mul(a3, s.next2)), mul(b1, s.c1)), mul(b2, s.c2));
        s.c2 = s.c1;
        s.c1 = c;
        s.next2 = s.next1;
        s.next1 = x;
    };
    const auto output = [&](uint8_t* to, __m256d sum) __attribute__((target("avx2"), always_inline)) {
        const __m256d sums[1] = {sum};
        store_row<1, checked>(sums, to);
    };

    // Lower segment m (m = 0 next to the middle) covers rows lower_start(m)
    // to lower_end(m) - 1, upper segment m rows upper_start(m) to
    // upper_end(m) - 1. Each has long_segment rows, the outermost up to
    // twice as many.
    const uint32_t h = n / 2;
    const uint32_t lower = h / long_segment, upper = (n - h) / long_segment;
    const auto lower_end = [&](uint32_t m) { return h - m * long_segment; };
    const auto lower_start = [&](uint32_t m) { return m + 1 == lower ? 0 : h - (m + 1) * long_segment; };
    const auto upper_start = [&](uint32_t m) { return h + m * long_segment; };
    const auto upper_end = [&](uint32_t m) { return m + 1 == upper ? n : h + (m + 1) * long_segment; };

    // The work array (long_line_work): the kept states, then on whole cache
    // lines, for each side and for segments m and m + 1 in turn, a
    // segment's inputs and results (row r's input at 8 r, its result at
    // 8 r + 4).
    constexpr size_t causal_size = sizeof(Causal) / sizeof(double);
    constexpr size_t anticausal_size = sizeof(Anticausal) / sizeof(double);
    double* const causal_at = saved;                                   // before row lower_start(m)
    double* const anticausal_at = causal_at + lower * causal_size;    // before row upper_end(m) - 1
    const uintptr_t after_states = reinterpret_cast<uintptr_t>(anticausal_at + upper * anticausal_size);
    double* const buffers = reinterpret_cast<double*>((after_states + 63) / 64 * 64);
    double* const kept_above[2] = {buffers + 8, buffers + segment_work + 8};
    double* const kept_below[2] = {buffers + 2 * segment_work + 8, buffers + 3 * segment_work + 8};

    // Tile rows 0 to filled_low - 1 and filled_high to n - 1 hold their rows.
    constexpr uint32_t chunk = 64;
    uint32_t filled_low = h, filled_high = h;
    const auto fill_low = [&]() __attribute__((target("avx2"))) {
        const uint32_t to = std::min(filled_low + chunk, h);
        interleave_range<4>(planes, filled_low, to, lines);
        filled_low = to;
    };
    const auto fill_high = [&]() __attribute__((target("avx2"))) {
        const uint32_t from = filled_high - std::min(chunk, filled_high - h);
        interleave_range<4>(planes, from, filled_high, lines);
        filled_high = from;
    };
    if (planes) {
        filled_low = 0;
        filled_high = n;
        fill_low();
        fill_high();
    }

    // The first rows of both passes: the lines continued with x0 to the left
    // and x(n-1) to the right.
    Causal first;
    const __m256d x0 = load(row(0));
    first.x1 = load(row(1));
    first.y2 = mul(_mm256_set1_pd(k.coefp), x0);
    first.y1 = add(mul(a0, first.x1), mul(coefn, x0));
    Anticausal last;
    last.next2 = load(row(n - 1));
    last.next1 = load(row(n - 2));
    last.c1 = last.c2 = mul(coefn, last.next2);

    // First half: rows 2 to h - 1 and n - 3 down to h side by side (the
    // anti-causal chain has one row more when n is odd), two rows a round
    // between the rows whose states are kept, the roles of each pair of
    // state vectors exchanged on the second: the new value takes the place
    // of the older one, and no value is copied between registers.
    Causal s = first;
    Anticausal t = last;
    {
        __m256d x_new = s.x1, x_old = x_new, y_new = s.y1, y_old = s.y2;
        __m256d next_new = t.next1, next_old = t.next2, c_new = t.c1, c_old = t.c2;
        const auto causal_step = [&](uint32_t i, const __m256d& x1, __m256d& x, const __m256d& y1, __m256d& y2)
            __attribute__((target("avx2"), always_inline)) {
            x = load(row(i));
            y2 = add(add(add(mul(a0, x), mul(a1, x1)), mul(b1, y1)), mul(b2, y2));
        };
        const auto anticausal_step = [&](uint32_t j, const __m256d& next1, __m256d& next2, const __m256d& c1,
                                         __m256d& c2) __attribute__((target("avx2"), always_inline)) {
            const __m256d c = add(add(add(mul(a2, next1), mul(a3, next2)), mul(b1, c1)), mul(b2, c2));
            next2 = load(row(j));
            c2 = c;
        };
        uint32_t to_keep_below = lower - 1, to_keep_above = upper - 1;  // segments whose states come next, plus one
        uint32_t i = 2, j = n - 3;
        for (;;) {
            if (to_keep_below > 0 && i == lower_start(to_keep_below - 1)) {
                keep_state(Causal{x_new, y_new, y_old}, causal_at + --to_keep_below * causal_size);
            }
            if (to_keep_above > 0 && j + 1 == upper_end(to_keep_above - 1)) {
                keep_state(Anticausal{next_new, next_old, c_new, c_old}, anticausal_at + --to_keep_above * anticausal_size);
            }
            if (i >= h) break;
            if (i == filled_low) fill_low();
            if (j < filled_high) fill_high();
            // The next row at which a state is kept or rows are filled.
            uint32_t stop = std::min(h, filled_low);
            stop = std::min(stop, i + (j + 1 - filled_high));
            if (to_keep_below > 0) stop = std::min(stop, lower_start(to_keep_below - 1));
            if (to_keep_above > 0) stop = std::min(stop, i + (j + 1 - upper_end(to_keep_above - 1)));
            for (; i + 1 < stop; i += 2, j -= 2) {
                causal_step(i, x_new, x_old, y_new, y_old);
                anticausal_step(j, next_new, next_old, c_new, c_old);
                causal_step(i + 1, x_old, x_new, y_old, y_new);
                anticausal_step(j - 1, next_old, next_new, c_old, c_new);
            }
            if (i < stop) {
                causal_step(i, x_new, x_old, y_new, y_old);
                anticausal_step(j, next_new, next_old, c_new, c_old);
                std::swap(x_new, x_old);
                std::swap(y_new, y_old);
                std::swap(next_new, next_old);
                std::swap(c_new, c_old);
                ++i;
                --j;
            }
        }
        s = Causal{x_new, y_new, y_old};
        t = Anticausal{next_new, next_old, c_new, c_old};
        while (filled_low < h) fill_low();
        while (filled_high > h) fill_high();
        if (j >= h) anticausal(t, j);
    }

    // Second half. Each chain's state: its two last results; its place: a
    // pointer to its row's kept input and result, and one to the row it
    // reads or writes.
    __m256d y1 = s.y1, y2 = s.y2, c1 = t.c1, c2 = t.c2;  // the main chains
    for (uint32_t m = 0; m <= std::max(lower, upper); ++m) {
        // The main causal chain over upper segment m, upward.
        uint32_t up_rows = 0;
        double* up = nullptr;
        const uint8_t* up_in = nullptr;
        if (m < upper) {
            up_rows = upper_end(m) - upper_start(m);
            up = kept_above[m % 2];
            up_in = row(upper_start(m) - 1);  // the row before the next step's
            const __m256d before = m == 0 ? s.x1 : _mm256_loadu_pd(kept_above[(m - 1) % 2] + (long_segment - 1) * 8);
            _mm256_storeu_pd(up - 8, before);
        }
        // The main anti-causal chain over lower segment m, downward.
        uint32_t down_rows = 0;
        double* down = nullptr;
        const uint8_t* down_in = nullptr;
        if (m < lower) {
            down_rows = lower_end(m) - lower_start(m);
            down = kept_below[m % 2] + size_t{down_rows} * 8;
            down_in = row(lower_end(m));  // the row after the next step's
            const double* const after = kept_below[(m - 1) % 2];
            _mm256_storeu_pd(down, m == 0 ? t.next1 : _mm256_loadu_pd(after));
            _mm256_storeu_pd(down + 8, m == 0 ? t.next2 : _mm256_loadu_pd(after + 8));
        }
        // The anti-causal pass again over upper segment m - 1, downward; the
        // outermost one begins with its two last rows.
        uint32_t again_up_left = 0;
        const double* again_up = nullptr;
        uint8_t* again_up_row = nullptr;  // the output row of the next step
        __m256d u1 = _mm256_setzero_pd(), u2 = u1;
        if (m > 0 && m <= upper) {
            const uint32_t d = m - 1;
            again_up_left = upper_end(d) - upper_start(d);
            double* const kept = kept_above[d % 2] + size_t{again_up_left} * 8;
            again_up = kept;
            again_up_row = row(upper_end(d) - 1);
            if (d + 1 == upper) {
                u1 = last.c1;
                u2 = last.c2;
                again_up -= 16;
                again_up_left -= 2;
                output(row(n - 1), add(_mm256_loadu_pd(again_up + 8 + 4), u2));
                output(row(n - 2), add(_mm256_loadu_pd(again_up + 4), u1));
                again_up_row = row(n - 3);
            } else {
                const Anticausal state = kept_state<Anticausal>(anticausal_at + d * anticausal_size);
                _mm256_storeu_pd(kept, state.next1);
                _mm256_storeu_pd(kept + 8, state.next2);
                u1 = state.c1;
                u2 = state.c2;
            }
        }
        // The causal pass again over lower segment m - 1, upward; the
        // outermost one begins with its two first rows.
        uint32_t again_down_left = 0;
        const double* again_down = nullptr;
        uint8_t* again_down_row = nullptr;  // the output row of the next step
        __m256d v1 = _mm256_setzero_pd(), v2 = v1;
        if (m > 0 && m <= lower) {
            const uint32_t d = m - 1;
            again_down_left = lower_end(d) - lower_start(d);
            double* const kept = kept_below[d % 2];
            again_down = kept;
            again_down_row = row(lower_start(d));
            if (d + 1 == lower) {
                v1 = first.y1;
                v2 = first.y2;
                output(row(0), add(first.y2, _mm256_loadu_pd(kept + 4)));
                output(row(1), add(first.y1, _mm256_loadu_pd(kept + 8 + 4)));
                again_down += 16;
                again_down_row = row(2);
                again_down_left -= 2;
            } else {
                const Causal state = kept_state<Causal>(causal_at + d * causal_size);
                _mm256_storeu_pd(kept - 8, state.x1);
                v1 = state.y1;
                v2 = state.y2;
            }
        }

        const auto step_up = [&](__m256d& y1, __m256d& y2) __attribute__((target("avx2"), always_inline)) {
            up_in += stride;
            const __m256d x = load(up_in);
            _mm256_storeu_pd(up, x);
            const __m256d y =
                add(add(add(mul(a0, x), mul(a1, _mm256_loadu_pd(up - 8))), mul(b1, y1)), mul(b2, y2));
            y2 = y;
            _mm256_storeu_pd(up + 4, y);
            up += 8;
        };
        const auto step_down = [&](__m256d& c1, __m256d& c2) __attribute__((target("avx2"), always_inline)) {
            down -= 8;
            down_in -= stride;
            const __m256d x = load(down_in);
            _mm256_storeu_pd(down, x);
            const __m256d c = add(add(add(mul(a2, _mm256_loadu_pd(down + 8)), mul(a3, _mm256_loadu_pd(down + 16))),
                                      mul(b1, c1)),
                                  mul(b2, c2));
            c2 = c;
            _mm256_storeu_pd(down + 4, c);
        };
        const auto step_again_up = [&](__m256d& u1, __m256d& u2) __attribute__((target("avx2"), always_inline)) {
            again_up -= 8;
            const __m256d c =
                add(add(add(mul(a2, _mm256_loadu_pd(again_up + 8)), mul(a3, _mm256_loadu_pd(again_up + 16))),
                        mul(b1, u1)),
                    mul(b2, u2));
            u2 = c;
            output(again_up_row, add(_mm256_loadu_pd(again_up + 4), c));
            again_up_row -= stride;
        };
        const auto step_again_down = [&](__m256d& v1, __m256d& v2) __attribute__((target("avx2"), always_inline)) {
            const __m256d y =
                add(add(add(mul(a0, _mm256_loadu_pd(again_down)), mul(a1, _mm256_loadu_pd(again_down - 8))),
                        mul(b1, v1)),
                    mul(b2, v2));
            v2 = y;
            output(again_down_row, add(y, _mm256_loadu_pd(again_down + 4)));
            again_down += 8;
            again_down_row += stride;
        };
        const uint32_t together = std::min({up_rows, down_rows, again_up_left, again_down_left});
        // Two rows a round, the roles of each chain's two state vectors
        // exchanged on the second.
        uint32_t r = 0;
        for (; r + 1 < together; r += 2) {
            step_up(y1, y2);
            step_down(c1, c2);
            step_again_up(u1, u2);
            step_again_down(v1, v2);
            step_up(y2, y1);
            step_down(c2, c1);
            step_again_up(u2, u1);
            step_again_down(v2, v1);
        }
        const auto one = [](auto& step, uint32_t from, uint32_t to, __m256d& p, __m256d& q)
            __attribute__((target("avx2"), always_inline)) {
            for (uint32_t i = from; i < to; ++i) {
                step(p, q);
                std::swap(p, q);
            }
        };
        one(step_up, r, up_rows, y1, y2);
        one(step_down, r, down_rows, c1, c2);
        one(step_again_up, r, again_up_left, u1, u2);
        one(step_again_down, r, again_down_left, v1, v2);
        if (planes && m > 0 && m <= upper) {
            deinterleave_range<4>(lines, upper_start(m - 1), upper_end(m - 1), planes, count);
        }
        if (planes && m > 0 && m <= lower) {
            deinterleave_range<4>(lines, lower_start(m - 1), lower_end(m - 1), planes, count);
        }
    }
}

}  // namespace

__attribute__((target("avx2"))) void filter_8_lines_avx2(const DericheCoefficients& k, uint8_t* lines,
                                                         size_t stride, uint32_t n, double* saved) {
    if (k.small_sums) return filter_in_place<2, false>(k, lines, stride, n, saved);
    filter_in_place<2, true>(k, lines, stride, n, saved);
}

__attribute__((target("avx2"))) void filter_4_lines_avx2(const DericheCoefficients& k, uint8_t* lines,
                                                         size_t stride, uint32_t n, double* saved) {
    if (n >= long_line) {
        if (k.small_sums) return filter_long_4<false>(k, lines, stride, n, saved, nullptr, 0);
        return filter_long_4<true>(k, lines, stride, n, saved, nullptr, 0);
    }
    if (k.small_sums) return filter_in_place<1, false>(k, lines, stride, n, saved);
    filter_in_place<1, true>(k, lines, stride, n, saved);
}

__attribute__((target("avx2"))) void filter_4_rows_avx2(const DericheCoefficients& k, uint8_t* const rows[4],
                                                        uint32_t count, uint32_t n, uint8_t* tile, double* saved) {
    if (n >= long_line) {
        if (k.small_sums) return filter_long_4<false>(k, tile, 4, n, saved, rows, count);
        return filter_long_4<true>(k, tile, 4, n, saved, rows, count);
    }
    interleave_range<4>(rows, 0, n, tile);
    filter_4_lines_avx2(k, tile, 4, n, saved);
    deinterleave_range<4>(tile, 0, n, rows, count);
}

__attribute__((target("avx2"))) void interleave_rows_avx2(const uint8_t* const rows[], uint32_t lanes, uint32_t n,
                                                          uint8_t* tile) {
    if (lanes == 4) return interleave_range<4>(rows, 0, n, tile);
    interleave_range<8>(rows, 0, n, tile);
}

__attribute__((target("avx2"))) void deinterleave_rows_avx2(const uint8_t* tile, uint32_t lanes, uint32_t n,
                                                            uint8_t* const rows[], uint32_t count) {
    if (lanes == 4) return deinterleave_range<4>(tile, 0, n, rows, count);
    deinterleave_range<8>(tile, 0, n, rows, count);
}

#else
// Never called where avx2_supported() is false.
void filter_8_lines_avx2(const DericheCoefficients&, uint8_t*, size_t, uint32_t, double*) {}
void filter_4_lines_avx2(const DericheCoefficients&, uint8_t*, size_t, uint32_t, double*) {}
void filter_4_rows_avx2(const DericheCoefficients&, uint8_t* const[4], uint32_t, uint32_t, uint8_t*, double*) {}
void interleave_rows_avx2(const uint8_t* const[], uint32_t, uint32_t, uint8_t*) {}
void deinterleave_rows_avx2(const uint8_t*, uint32_t, uint32_t, uint8_t* const[], uint32_t) {}
#endif

}  // namespace tavik_library::detail
