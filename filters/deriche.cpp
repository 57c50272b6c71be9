// Recursive Gaussian smoothing along one axis (deriche) and along all three
// (blur): per line a causal and an anti-causal second-order recursion in
// double precision with single-precision coefficients, whose sum is
// truncated to 8 bits. The cost per element does not depend on sigma.
//
// Lines are filtered in blocks of neighbours side by side, so each image row
// is read once per pass and the arithmetic of one line is a plain loop over
// the block: the y and z passes take the block straight from the image, the
// x pass from a small transposed tile of rows.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "image/image.h"
#include "image/pixel_math_p.h"
#include "report/exception.h"

namespace tavik_library {

namespace {

// Each coefficient is evaluated in double precision from the single-precision
// values it depends on and rounded to single precision once.
struct Coefficients {
    float a0, a1, a2, a3, b1, b2, coefp, coefn;

    explicit Coefficients(float sigma) {
        const float alpha = sigma > 0 ? float(double{1.695f} / sigma) : 20.0f;
        const float ea = float(std::exp(double{alpha}));
        const float ema = float(std::exp(-double{alpha}));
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

// Lines are filtered side by side in blocks: enough to fill vector registers
// and hide the latency of the recursions, few enough for the causal results
// of a block (length x block doubles) to stay in the second-level cache. The
// count is a constant so that every loop over a block has a known length.
// The x pass, which transposes its rows into blocks, does best with narrower
// blocks than the passes that take them straight from the image.
constexpr uint32_t row_block = 16;
constexpr uint32_t column_block = 32;

// On x86-64 ELF targets the block kernel is also built for AVX2 and picked at run time
// where the processor has it: the same operations in the same order, four
// doubles at a time (without fused multiply-adds, so results do not change).
#if defined(__x86_64__) && defined(__ELF__) && defined(__GNUC__) && !defined(__clang__)
#define TAVIK_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define TAVIK_VECTOR_CLONES
#endif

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
// is lines[i * stride + j]. `causal` holds n x B doubles.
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
    for (uint32_t j = 0; j < B; ++j) {
        const double first = row(0)[j];
        sums(0)[j] = coefp * first;
        sums(1)[j] = a0 * row(1)[j] + coefn * first;
    }
    for (uint32_t i = 2; i < n; ++i) {
        const uint8_t* const x = row(i);
        const uint8_t* const x1 = row(i - 1);
        double* const yi = sums(i);
        const double* const y1 = sums(i - 1);
        const double* const y2 = sums(i - 2);
        for (uint32_t j = 0; j < B; ++j) yi[j] = a0 * x[j] + a1 * x1[j] + b1 * y1[j] + b2 * y2[j];
    }

    // Anti-causal pass, the line continued to the right with x[n - 1].
    double c1[B], c2[B];
    for (uint32_t j = 0; j < B; ++j) {
        const double c = coefn * double(row(n - 1)[j]);
        c1[j] = c2[j] = c;
        sums(n - 1)[j] += c;
        sums(n - 2)[j] += c;
    }
    for (uint32_t i = n - 2; i-- > 0;) {
        const uint8_t* const x1 = row(i + 1);
        const uint8_t* const x2 = row(i + 2);
        double* const yi = sums(i);
        for (uint32_t j = 0; j < B; ++j) {
            const double c = a2 * x1[j] + a3 * x2[j] + b1 * c1[j] + b2 * c2[j];
            c2[j] = c1[j];
            c1[j] = c;
            yi[j] += c;
        }
        store_row<B>(sums(i + 2), row(i + 2));
    }
    store_row<B>(sums(1), row(1));
    store_row<B>(sums(0), row(0));
}

TAVIK_VECTOR_CLONES
void filter_row_block(const Coefficients& k, uint8_t* lines, size_t stride, uint32_t n, double* causal) {
    filter_lines<row_block>(k, lines, stride, n, causal);
}

TAVIK_VECTOR_CLONES
void filter_column_block(const Coefficients& k, uint8_t* lines, size_t stride, uint32_t n, double* causal) {
    filter_lines<column_block>(k, lines, stride, n, causal);
}

// The lines of one axis, handed to the block filters: lines that already lie
// side by side in memory are filtered in place, rows are transposed into a
// tile first. A partial block goes through the tile, padded with zeros.
class LineFilter {
public:
    LineFilter(const Coefficients& k, uint32_t n)
        : k_(k), n_(n), causal_(size_t{n} * std::max(row_block, column_block)),
          tile_(size_t{n} * std::max(row_block, column_block)) {}

    // `count` lines side by side starting at `lines`: element i of line j at
    // lines[i * stride + j].
    void side_by_side(uint8_t* lines, size_t stride, size_t count) {
        constexpr uint32_t B = column_block;
        size_t j = 0;
        for (; j + B <= count; j += B) filter_column_block(k_, lines + j, stride, n_, causal_.data());
        if (j < count) {
            const size_t rest = count - j;
            uint8_t* const tile = tile_.data();
            for (uint32_t i = 0; i < n_; ++i) {
                std::memcpy(tile + size_t{i} * B, lines + j + i * stride, rest);
                std::memset(tile + size_t{i} * B + rest, 0, B - rest);
            }
            filter_column_block(k_, tile, B, n_, causal_.data());
            for (uint32_t i = 0; i < n_; ++i) std::memcpy(lines + j + i * stride, tile + size_t{i} * B, rest);
        }
    }

    // `count` consecutive rows of n elements each, starting at `first_row`.
    void rows(uint8_t* first_row, size_t count) {
        constexpr uint32_t B = row_block;
        uint8_t* const tile = tile_.data();
        for (size_t r = 0; r < count; r += B) {
            const uint32_t in_block = uint32_t(std::min<size_t>(B, count - r));
            uint8_t* const source = first_row + r * n_;
            if (in_block < B) std::memset(tile, 0, size_t{n_} * B);
            for (uint32_t j = 0; j < in_block; ++j) {
                const uint8_t* const line = source + size_t{j} * n_;
                for (uint32_t i = 0; i < n_; ++i) tile[size_t{i} * B + j] = line[i];
            }
            filter_row_block(k_, tile, B, n_, causal_.data());
            for (uint32_t j = 0; j < in_block; ++j) {
                uint8_t* const line = source + size_t{j} * n_;
                for (uint32_t i = 0; i < n_; ++i) line[i] = tile[size_t{i} * B + j];
            }
        }
    }

private:
    const Coefficients& k_;
    const uint32_t n_;
    std::vector<double> causal_;
    std::vector<uint8_t> tile_;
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

    // The work storage is allocated once per call.
    LineFilter filter(coefficients, n);
    const size_t plane = size_t{width} * height;
    if (lowered == 'x') {
        filter.rows(data, size_t{height} * depth * channels);
    } else if (lowered == 'y') {
        // Each slice of each channel: its columns side by side, rows width apart.
        for (size_t slice = 0; slice < size_t{depth} * channels; ++slice) {
            filter.side_by_side(data + slice * plane, width, width);
        }
    } else {
        // Each channel: its plane's elements side by side, slices a plane apart.
        for (uint32_t c = 0; c < channels; ++c) filter.side_by_side(data + c * plane * depth, plane, plane);
    }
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

}  // namespace tavik_library
