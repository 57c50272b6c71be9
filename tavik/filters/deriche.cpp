// Recursive Gaussian smoothing along one axis (deriche) and along all three
// (blur): per line a causal and an anti-causal second-order recursion in
// double precision with single-precision coefficients, whose sum is
// truncated to 8 bits. The cost per element does not depend on sigma.
//
// Lines are filtered in blocks of neighbours side by side, so each image row
// is read once per pass and the arithmetic of one line is a plain loop over
// the block: the y and z passes take the block straight from the image, the
// x pass from a small transposed tile of rows. Where the processor has AVX2,
// filters/deriche_avx2.cpp filters the blocks with both passes at once.
// Lines are independent: a large image's lines may be shared among threads.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "tavik/filters/deriche_p.h"
#include "tavik/image/image.h"
#include "tavik/image/pixel_math_p.h"
#include "tavik/image/portable_math_p.h"
#include "tavik/image/vector_clones_p.h"
#include "tavik/report/exception.h"
#include "tavik/threads/parallel_p.h"

namespace tavik_library {

namespace {

// Each coefficient is evaluated in double precision from the single-precision
// values it depends on and rounded to single precision once.
struct Coefficients {
    float a0, a1, a2, a3, b1, b2, coefp, coefn;

    explicit Coefficients(float sigma) {
        const float alpha = sigma > 0 ? float(double{1.695f} / sigma) : 20.0f;
        // e^alpha from the library's own exponential: the system's differs in
        // the last place between platforms.
        const float ea = float(detail::portable_exp(double{alpha}));
        const float ema = float(detail::portable_exp(-double{alpha}));
        const float ema2 = float(double{ema} * ema);
        b1 = float(2.0 * ema);
        b2 = -ema2;
        if (!std::isfinite(ea)) {
            // sigma below about 0.019: e^alpha overflows and the formulas of k
            // and coefn become inf / inf. Their limits make the filter pass
            // every line through unchanged, as it nearly does at sigma 0.
            a0 = coefp = 1;
            a1 = a2 = a3 = coefn = 0;
            return;
        }
        const float k = float((1.0 - ema) * (1.0 - ema) / (1.0 + 2.0 * alpha * ema - ema2));
        a0 = k;
        a1 = float(double{k} * ema * (alpha - 1.0));
        a2 = float(double{k} * ema * (alpha + 1.0));
        a3 = float(-double{k} * ema2);
        coefn = float(double{k} * (ea + double{alpha} * ea - 1.0) / ((ea - 1.0) * (ea - 1.0)));
        coefp = float(double{k} + coefn);
    }
};

}  // namespace

std::array<float, 8> detail::deriche_coefficients(float sigma) {
    const Coefficients k(sigma);
    return {k.a0, k.a1, k.a2, k.a3, k.b1, k.b2, k.coefp, k.coefn};
}

namespace {

// Whether every sum of the two passes stays below 2^30 in size for any
// input of 0 to 255, so that its conversion cannot reach the ends of the
// 32-bit range. Each pass is its input terms run through the feedback taps
// b1, b2, whose impulse response h, with poles p and q of modulus at most
// rho < 1, has |h(n)| <= (n + 1) rho^n: a pass is at most 1 / (1 - rho)^2
// times its largest input term. The first rows count as input terms too:
// the causal pass starts from coefp x0 and a0 x1 + coefn x0 (the latter as
// that minus b1 coefp x0 fed to the taps), the anti-causal one from coefn
// x(n-1) twice. Keeping rho below 1 - 2^-10 bounds the factor by 2^20, so
// the rounding of the recursions moves the sums by a negligible fraction.
// NaN coefficients fail every comparison and give false.
bool sums_stay_small(const Coefficients& k) {
    const double b1 = k.b1, b2 = k.b2;
    const double discriminant = b1 * b1 + 4 * b2;
    const double rho = discriminant >= 0 ? (std::fabs(b1) + std::sqrt(discriminant)) / 2 : std::sqrt(-b2);
    if (!(rho < 1 - 1.0 / 1024)) return false;
    const double gain = 1 / ((1 - rho) * (1 - rho));
    const double a0 = std::fabs(k.a0), a1 = std::fabs(k.a1), a2 = std::fabs(k.a2), a3 = std::fabs(k.a3);
    const double coefp = std::fabs(k.coefp), coefn = std::fabs(k.coefn);
    const double causal = std::max({a0 + a1, coefp, a0 + coefn + std::fabs(b1) * coefp});
    const double anticausal = std::max(a2 + a3, coefn * (1 + std::fabs(b1)));
    return gain * 255 * (causal + anticausal) < 0x1p30;
}

// Without AVX2, lines are filtered side by side in blocks: enough to fill
// vector registers and hide the latency of the recursions, few enough for
// the causal results of a block (length x block_lines doubles) to stay in
// the second-level cache. The count is a constant so that every loop over a block has a known
// length. The lines left over are filtered in blocks of 16, 8, 4, 2 and 1,
// never padded, so a thin image costs about what its own lines do.
constexpr uint32_t block_lines = 32;


// The output rule: truncated toward zero, low 8 bits kept. Values are first
// clamped to the 32-bit range, which converts in one vectorisable loop; a row
// holding a value at either end of that range (or a NaN, which the clamp
// moves there) is converted again, element by element, by the exact rule.
template <uint32_t B>
inline __attribute__((always_inline)) void store_row(const double* __restrict values, uint8_t* __restrict out) {
    constexpr double lowest = -2147483648.0, highest = 2147483647.0;
    int at_limit = 0;
    for (uint32_t j = 0; j < B; ++j) {
        double v = values[j] > lowest ? values[j] : lowest;
        v = v < highest ? v : highest;
        const int32_t t = int32_t(v);
        out[j] = uint8_t(t);
        at_limit |= (t == INT32_MIN) | (t == INT32_MAX);
    }
    if (at_limit) {
        for (uint32_t j = 0; j < B; ++j) out[j] = detail::low_8_bits(values[j]);
    }
}

// Filters B lines of length n >= 2 lying side by side: element i of line j
// is lines[i * stride + j]. `causal` holds n x B doubles. The recursion state
// and the inputs of the previous steps are kept in local arrays the compiler
// holds in registers, so each input row is read and converted once per pass.
// The anti-causal pass at row i still reads the inputs of rows i + 1 and
// i + 2, so each output row is written two steps after its sum is complete,
// when no later step needs its input any more.
template <uint32_t B>
inline __attribute__((always_inline)) void filter_lines(const Coefficients& k, uint8_t* __restrict lines,
                                                        size_t stride, uint32_t n, double* __restrict causal) {
    const double a0 = k.a0, a1 = k.a1, a2 = k.a2, a3 = k.a3, b1 = k.b1, b2 = k.b2, coefp = k.coefp,
                 coefn = k.coefn;
    const auto row = [&](uint32_t i) { return lines + i * stride; };
    const auto sums = [&](uint32_t i) { return causal + size_t{i} * B; };

    // Causal pass; the line is taken to continue to the left with x[0].
    double y1[B], y2[B], x1[B];
    for (uint32_t j = 0; j < B; ++j) {
        const double first = row(0)[j], second = row(1)[j];
        y2[j] = sums(0)[j] = coefp * first;
        y1[j] = sums(1)[j] = a0 * second + coefn * first;
        x1[j] = second;
    }
    for (uint32_t i = 2; i < n; ++i) {
        const uint8_t* const x = row(i);
        double* const yi = sums(i);
        for (uint32_t j = 0; j < B; ++j) {
            const double xi = x[j];
            const double y = a0 * xi + a1 * x1[j] + b1 * y1[j] + b2 * y2[j];
            yi[j] = y;
            y2[j] = y1[j];
            y1[j] = y;
            x1[j] = xi;
        }
    }

    // Anti-causal pass, the line continued to the right with x[n - 1].
    double c1[B], c2[B], next1[B], next2[B];
    for (uint32_t j = 0; j < B; ++j) {
        const double last = row(n - 1)[j];
        const double c = coefn * last;
        c1[j] = c2[j] = c;
        sums(n - 1)[j] += c;
        sums(n - 2)[j] += c;
        next2[j] = last;
        next1[j] = row(n - 2)[j];
    }
    for (uint32_t i = n - 2; i-- > 0;) {
        const uint8_t* const x = row(i);
        double* const yi = sums(i);
        for (uint32_t j = 0; j < B; ++j) {
            const double c = a2 * next1[j] + a3 * next2[j] + b1 * c1[j] + b2 * c2[j];
            c2[j] = c1[j];
            c1[j] = c;
            yi[j] += c;
            next2[j] = next1[j];
            next1[j] = x[j];
        }
        store_row<B>(sums(i + 2), row(i + 2));
    }
    store_row<B>(sums(1), row(1));
    store_row<B>(sums(0), row(0));
}

// Built for several vector widths: the same operations in the same order,
// and no fused multiply-adds, so every width gives the same results.
TAVIK_VECTOR_CLONES
void filter_block_plain(const Coefficients& k, uint8_t* lines, size_t stride, uint32_t n, double* causal) {
    filter_lines<block_lines>(k, lines, stride, n, causal);
}
TAVIK_VECTOR_CLONES
void filter_16_lines(const Coefficients& k, uint8_t* lines, size_t stride, uint32_t n, double* causal) {
    filter_lines<16>(k, lines, stride, n, causal);
}
TAVIK_VECTOR_CLONES
void filter_8_lines(const Coefficients& k, uint8_t* lines, size_t stride, uint32_t n, double* causal) {
    filter_lines<8>(k, lines, stride, n, causal);
}
void filter_4_lines(const Coefficients& k, uint8_t* lines, size_t stride, uint32_t n, double* causal) {
    filter_lines<4>(k, lines, stride, n, causal);
}
void filter_2_lines(const Coefficients& k, uint8_t* lines, size_t stride, uint32_t n, double* causal) {
    filter_lines<2>(k, lines, stride, n, causal);
}
void filter_1_line(const Coefficients& k, uint8_t* lines, size_t stride, uint32_t n, double* causal) {
    filter_lines<1>(k, lines, stride, n, causal);
}

// Fewer lines than a block, side by side: in blocks of 16, 8, 4, 2 and 1.
void filter_partial_block(const Coefficients& k, uint8_t* lines, size_t stride, uint32_t n, double* causal,
                          uint32_t count) {
    using Filter = void (*)(const Coefficients&, uint8_t*, size_t, uint32_t, double*);
    static_assert(block_lines <= 32, "a partial block takes at most one block of each smaller width");
    const struct {
        uint32_t lines;
        Filter filter;
    } widths[] = {{16, filter_16_lines}, {8, filter_8_lines}, {4, filter_4_lines}, {2, filter_2_lines},
                  {1, filter_1_line}};
    uint32_t j = 0;
    for (const auto& width : widths) {
        if (count - j >= width.lines) {
            width.filter(k, lines + j, stride, n, causal);
            j += width.lines;
        }
    }
}

// With AVX2, lines of at least this length are filtered 8 or 4 side by side
// by filters/deriche_avx2.cpp, both passes at once; rows are taken 8 at a
// time into a tile.
constexpr uint32_t vector_block_lines = 8;
constexpr uint32_t vector_min_length = 4;

// Byte k of a word read from memory is element k of the eight: the
// word-wise transpose below relies on it, other byte orders copy element by
// element.
constexpr bool bytes_in_words = std::endian::native == std::endian::little;

// Transposes the 8 x 8 bytes held in eight words (byte c of word r is element
// (r, c)) by exchanging ever larger sub-blocks across the diagonal.
inline void transpose_8x8(uint64_t words[8]) {
    for (uint32_t k = 0; k < 8; k += 2) {
        const uint64_t t = ((words[k] >> 8) ^ words[k + 1]) & 0x00FF00FF00FF00FFull;
        words[k + 1] ^= t;
        words[k] ^= t << 8;
    }
    for (uint32_t k : {0u, 1u, 4u, 5u}) {
        const uint64_t t = ((words[k] >> 16) ^ words[k + 2]) & 0x0000FFFF0000FFFFull;
        words[k + 2] ^= t;
        words[k] ^= t << 16;
    }
    for (uint32_t k = 0; k < 4; ++k) {
        const uint64_t t = ((words[k] >> 32) ^ words[k + 4]) & 0x00000000FFFFFFFFull;
        words[k + 4] ^= t;
        words[k] ^= t << 32;
    }
}

// The lines of one axis, handed to the block filters: lines that already lie
// side by side in memory are filtered in place, rows are transposed into a
// tile first.
class LineFilter {
public:
    // For `lines` lines of n elements: the work storage is no wider than
    // the widest block they fill.
    LineFilter(const Coefficients& k, uint32_t n, size_t lines)
        : k_(k), vector_k_{k.a0, k.a1, k.a2, k.a3, k.b1, k.b2, k.coefp, k.coefn, sums_stay_small(k)}, n_(n),
          in_vectors_(n >= vector_min_length && detail::avx2_supported()),
          block_(in_vectors_ ? vector_block_lines : block_lines),
          causal_(std::unique_ptr<double[]>(new double[work_size(lines)])),
          tile_(std::unique_ptr<uint8_t[]>(new uint8_t[size_t{n} * width_for(lines)])) {}

    // `count` lines side by side starting at `lines`: element i of line j at
    // lines[i * stride + j].
    void side_by_side(uint8_t* lines, size_t stride, size_t count) {
        if (!in_vectors_) {
            size_t j = 0;
            for (; j + block_lines <= count; j += block_lines) {
                filter_block_plain(k_, lines + j, stride, n_, causal_.get());
            }
            if (j < count) filter_partial_block(k_, lines + j, stride, n_, causal_.get(), uint32_t(count - j));
            return;
        }
        size_t j = 0;
        if (stride >= 1024 && count >= strip_width) {
            // Lines this far apart are copied a strip of whole cache lines at
            // a time into rows next to each other, filtered there and copied
            // back: otherwise every row of the image falls into the same few
            // sets of the caches, which then cannot keep its cache lines for
            // the blocks beside it.
            if (!strip_) strip_ = std::unique_ptr<uint8_t[]>(new uint8_t[size_t{n_} * strip_width]);
            uint8_t* const strip = strip_.get();
            for (; j + strip_width <= count; j += strip_width) {
                for (uint32_t i = 0; i < n_; ++i) {
                    std::memcpy(strip + size_t{i} * strip_width, lines + j + i * stride, strip_width);
                }
                side_by_side(strip, strip_width, strip_width);
                for (uint32_t i = 0; i < n_; ++i) {
                    std::memcpy(lines + j + i * stride, strip + size_t{i} * strip_width, strip_width);
                }
            }
        }
        for (; j + 8 <= count; j += 8) detail::filter_8_lines_avx2(vector_k_, lines + j, stride, n_, causal_.get());
        if (count - j >= 4) {
            detail::filter_4_lines_avx2(vector_k_, lines + j, stride, n_, causal_.get());
            j += 4;
        }
        if (j < count) {
            // One to three lines, through a tile four wide: a vector's other
            // lanes would reach into lines that are not these.
            const size_t left = count - j;
            uint8_t* const tile = tile_.get();
            for (uint32_t i = 0; i < n_; ++i) std::memcpy(tile + size_t{i} * 4, lines + j + i * stride, left);
            detail::filter_4_lines_avx2(vector_k_, tile, 4, n_, causal_.get());
            for (uint32_t i = 0; i < n_; ++i) std::memcpy(lines + j + i * stride, tile + size_t{i} * 4, left);
        }
    }

    // `count` consecutive rows of n elements each, starting at `first_row`.
    void rows(uint8_t* first_row, size_t count) {
        const uint32_t B = block_;
        uint8_t* const tile = tile_.get();
        if (in_vectors_) {
            // Blocks of 8 rows, the last one as 4 or 8 lanes whose lanes past
            // its last row filter a copy of that row.
            for (size_t r = 0; r < count; r += B) {
                const uint32_t in_block = uint32_t(std::min<size_t>(B, count - r));
                const uint32_t lanes = in_block <= 4 ? 4 : 8;
                uint8_t* block[8];
                for (uint32_t j = 0; j < lanes; ++j) block[j] = first_row + (r + std::min(j, in_block - 1)) * n_;
                if (lanes == 4) {
                    detail::filter_4_rows_avx2(vector_k_, block, in_block, n_, tile, causal_.get());
                    continue;
                }
                detail::interleave_rows_avx2(block, lanes, n_, tile);
                side_by_side(tile, lanes, lanes);
                detail::deinterleave_rows_avx2(tile, lanes, n_, block, in_block);
            }
            return;
        }
        for (size_t r = 0; r < count; r += B) {
            const uint32_t in_block = uint32_t(std::min<size_t>(B, count - r));
            uint8_t* const source = first_row + r * n_;
            if (in_block < B) {
                // The rows side by side in a tile exactly as wide.
                copy_transposed(source, n_, tile, in_block, in_block, n_);
                side_by_side(tile, in_block, in_block);
                copy_transposed(tile, in_block, source, n_, n_, in_block);
                continue;
            }
            transpose_rows_into_tile(source, tile);
            side_by_side(tile, B, B);
            transpose_tile_into_rows(tile, source);
        }
    }

private:
    // Lines in a tile at most: whole vectors with AVX2.
    size_t width_for(size_t lines) const {
        return in_vectors_ ? std::min<size_t>(block_, (lines + 3) / 4 * 4) : std::min<size_t>(block_, lines);
    }

    // Work array values: with AVX2 one per lane and element, and for long
    // lines of 4 lanes only what their segments need.
    size_t work_size(size_t lines) const {
        if (!in_vectors_) return size_t{n_} * width_for(lines);
        const size_t lanes = std::min<size_t>(8, (lines + 3) / 4 * 4);
        if (lanes == 4 && n_ >= detail::long_line) return detail::long_line_work(n_);
        const size_t long_lines = n_ >= detail::long_line ? detail::long_line_work(n_) : 0;
        return std::max(size_t{n_} * lanes, long_lines);
    }

    // to[c * to_stride + r] = from[r * from_stride + c] for r < rows, c < columns.
    static void copy_transposed(const uint8_t* from, size_t from_stride, uint8_t* to, size_t to_stride,
                                uint32_t rows, uint32_t columns) {
        for (uint32_t r = 0; r < rows; ++r) {
            for (uint32_t c = 0; c < columns; ++c) to[c * to_stride + r] = from[r * from_stride + c];
        }
    }

    // A whole block of rows into the tile, eight by eight elements at a time.
    void transpose_rows_into_tile(const uint8_t* source, uint8_t* tile) const {
        const uint32_t B = block_;
        const uint32_t whole = bytes_in_words ? n_ / 8 * 8 : 0;
        for (uint32_t j = 0; j < B; j += 8) {
            for (uint32_t i = 0; i < whole; i += 8) {
                uint64_t words[8];
                for (uint32_t k = 0; k < 8; ++k) std::memcpy(&words[k], source + (j + k) * size_t{n_} + i, 8);
                transpose_8x8(words);
                for (uint32_t k = 0; k < 8; ++k) std::memcpy(tile + (i + k) * size_t{B} + j, &words[k], 8);
            }
        }
        copy_transposed(source + whole, n_, tile + size_t{whole} * B, B, B, n_ - whole);
    }

    void transpose_tile_into_rows(const uint8_t* tile, uint8_t* source) const {
        const uint32_t B = block_;
        const uint32_t whole = bytes_in_words ? n_ / 8 * 8 : 0;
        for (uint32_t j = 0; j < B; j += 8) {
            for (uint32_t i = 0; i < whole; i += 8) {
                uint64_t words[8];
                for (uint32_t k = 0; k < 8; ++k) std::memcpy(&words[k], tile + (i + k) * size_t{B} + j, 8);
                transpose_8x8(words);
                for (uint32_t k = 0; k < 8; ++k) std::memcpy(source + (j + k) * size_t{n_} + i, &words[k], 8);
            }
        }
        copy_transposed(tile + size_t{whole} * B, B, source + whole, n_, n_ - whole, B);
    }

    const Coefficients& k_;
    const detail::DericheCoefficients vector_k_;
    const uint32_t n_;
    const bool in_vectors_;
    const uint32_t block_;
    // Not cleared: every element is written before it is read.
    std::unique_ptr<double[]> causal_;
    std::unique_ptr<uint8_t[]> tile_;
    // Lines far apart, copied side by side; allocated when first needed.
    static constexpr uint32_t strip_width = 64;
    std::unique_ptr<uint8_t[]> strip_;
};

}  // namespace

template <>
Tavik<unsigned char>& Tavik<unsigned char>::deriche(float sigma, char axis) {
    if (is_empty()) return *this;
    if (sigma < 0) {
        throw TavikArgumentException("Tavik<%s>::deriche() : Bad arguments (sigma=%g, order=%d)", type_name(),
                                     double{sigma}, 0);
    }
    const Coefficients coefficients(sigma);
    const char lowered = axis >= 'A' && axis <= 'Z' ? char(axis - 'A' + 'a') : axis;
    if (lowered != 'x' && lowered != 'y' && lowered != 'z') {
        throw TavikArgumentException("Tavik<%s>::deriche() : unknow axe '%c', must be 'x','y' or 'z'", type_name(),
                                     axis);
    }
    const uint32_t n = lowered == 'x' ? width : lowered == 'y' ? height : depth;
    if (n <= 1) return *this;

    // The work storage is allocated once per call and thread.
    const size_t lines = size() / n;
    const size_t plane = size_t{width} * height;
    // Lines whose elements lie next to each other are rows: along x, and
    // along y or z when the axes before it have length 1.
    const bool as_rows = lowered == 'x' || (lowered == 'y' && width == 1) || (lowered == 'z' && plane == 1);
    // The lines are handed out to threads (tavik::threads()) in strips of
    // 64 neighbours, a whole number of every block width and of cache lines,
    // each thread with a filter and work storage of its own. One thread takes
    // every strip: the same calls as with no split at all.
    constexpr size_t strip = 64;
    if (as_rows) {
        const size_t strips = (lines + strip - 1) / strip;
        detail::for_each_range(strips, detail::part_count(strips, size()), [&](size_t begin, size_t end) {
            const size_t first = begin * strip, count = std::min(lines, end * strip) - first;
            LineFilter filter(coefficients, n, count);
            filter.rows(data + first * n, count);
        });
        return *this;
    }
    // Along y, each slice of each channel: its columns side by side, rows
    // width apart. Along z, each channel: its plane's elements side by side,
    // slices a plane apart.
    const size_t groups = lowered == 'y' ? size_t{depth} * channels : channels;
    const size_t across = lowered == 'y' ? width : plane;
    const size_t group_stride = lowered == 'y' ? plane : plane * depth;
    const size_t strips_per_group = (across + strip - 1) / strip;
    const size_t strips = groups * strips_per_group;
    detail::for_each_range(strips, detail::part_count(strips, size()), [&](size_t begin, size_t end) {
        LineFilter filter(coefficients, n, std::min(across, (end - begin) * strip));
        for (size_t group = begin / strips_per_group; group * strips_per_group < end; ++group) {
            const size_t group_start = group * strips_per_group;
            const size_t first = (std::max(begin, group_start) - group_start) * strip;
            const size_t last = std::min(across, (std::min(end, group_start + strips_per_group) - group_start) * strip);
            filter.side_by_side(data + group * group_stride + first, across, last - first);
        }
    });
    return *this;
}

template <>
Tavik<unsigned char>& Tavik<unsigned char>::blur(float sigma_x, float sigma_y, float sigma_z) {
    if (is_empty()) return *this;
    if (width > 1 && sigma_x > 0) deriche(sigma_x, 'x');
    if (height > 1 && sigma_y > 0) deriche(sigma_y, 'y');
    if (depth > 1 && sigma_z > 0) deriche(sigma_z, 'z');
    return *this;
}

// The wider pixel types: the same recursions line by line, each output
// stored by its type's rule (detail::stored_as): int truncated, float
// rounded to single precision, double kept.
template <typename T>
Tavik<T>& Tavik<T>::deriche(float sigma, char axis) {
    if (is_empty()) return *this;
    if (sigma < 0) {
        throw TavikArgumentException("Tavik<%s>::deriche() : Bad arguments (sigma=%g, order=%d)", type_name(),
                                     double{sigma}, 0);
    }
    const Coefficients k(sigma);
    const char lowered = axis >= 'A' && axis <= 'Z' ? char(axis - 'A' + 'a') : axis;
    if (lowered != 'x' && lowered != 'y' && lowered != 'z') {
        throw TavikArgumentException("Tavik<%s>::deriche() : unknow axe '%c', must be 'x','y' or 'z'", type_name(),
                                     axis);
    }
    const uint32_t n = lowered == 'x' ? width : lowered == 'y' ? height : depth;
    if (n <= 1) return *this;
    const size_t plane = size_t{width} * height;
    const size_t step = lowered == 'x' ? 1 : lowered == 'y' ? width : plane;
    // Line l starts at `first` and runs `step` apart.
    const size_t lines = size() / n;
    detail::for_each_range(lines, detail::part_count(lines, size()), [&](size_t begin, size_t end) {
        std::vector<double> x(n), causal(n);
        for (size_t l = begin; l < end; ++l) {
            size_t first;
            if (lowered == 'x') {
                first = l * n;
            } else if (lowered == 'y') {
                first = l / width * plane + l % width;
            } else {
                first = l / plane * plane * depth + l % plane;
            }
            T* const line = data + first;
            for (uint32_t i = 0; i < n; ++i) x[i] = double(line[i * step]);
            causal[0] = k.coefp * x[0];
            causal[1] = k.a0 * x[1] + k.coefn * x[0];
            for (uint32_t i = 2; i < n; ++i) {
                causal[i] = k.a0 * x[i] + k.a1 * x[i - 1] + k.b1 * causal[i - 1] + k.b2 * causal[i - 2];
            }
            double c2 = k.coefn * x[n - 1], c1 = c2;  // c[i + 2], c[i + 1]
            line[(n - 1) * step] = detail::stored_as<T>(causal[n - 1] + c1);
            line[(n - 2) * step] = detail::stored_as<T>(causal[n - 2] + c2);
            for (uint32_t i = n - 2; i-- > 0;) {
                const double c = k.a2 * x[i + 1] + k.a3 * x[i + 2] + k.b1 * c1 + k.b2 * c2;
                line[i * step] = detail::stored_as<T>(causal[i] + c);
                c2 = c1;
                c1 = c;
            }
        }
    });
    return *this;
}

template <typename T>
Tavik<T>& Tavik<T>::blur(float sigma_x, float sigma_y, float sigma_z) {
    if (is_empty()) return *this;
    if (width > 1 && sigma_x > 0) deriche(sigma_x, 'x');
    if (height > 1 && sigma_y > 0) deriche(sigma_y, 'y');
    if (depth > 1 && sigma_z > 0) deriche(sigma_z, 'z');
    return *this;
}

#define TAVIK_INSTANTIATE_DERICHE(T)                             \
    template Tavik<T>& Tavik<T>::deriche(float, char);           \
    template Tavik<T>& Tavik<T>::blur(float, float, float);
TAVIK_INSTANTIATE_DERICHE(int)
TAVIK_INSTANTIATE_DERICHE(float)
TAVIK_INSTANTIATE_DERICHE(double)

}  // namespace tavik_library
