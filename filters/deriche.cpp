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

// Lines filtered side by side in one block: enough to fill vector registers
// and hide the latency of the recursions, few enough for the work array of a
// block to stay in cache.
constexpr uint32_t block_lines = 32;

// The output rule: truncated toward zero, low 8 bits kept. A whole row of the
// block inside the 32-bit range (always, for sigma >= 0 and 8-bit input)
// converts in one vectorisable loop.
void store_row(const double* values, uint8_t* out, uint32_t count) {
    bool in_range = true;
    for (uint32_t j = 0; j < count; ++j) in_range &= values[j] > -2147483648.0 && values[j] < 2147483648.0;
    if (in_range) {
        for (uint32_t j = 0; j < count; ++j) out[j] = uint8_t(int32_t(values[j]));
    } else {
        for (uint32_t j = 0; j < count; ++j) out[j] = detail::low_8_bits(values[j]);
    }
}

// Work storage of one deriche call, allocated once.
struct Work {
    std::vector<double> sums;  // causal results, then the outputs, of a block
    std::vector<double> next1, next2;  // anti-causal results c[n + 1], c[n + 2]
    std::vector<uint8_t> tile;  // the x pass's transposed rows

    explicit Work(uint32_t length)
        : sums(size_t{length} * block_lines), next1(block_lines), next2(block_lines) {}
};

// Filters `count` lines of length n >= 2 lying side by side: element i of
// line j is lines[i * stride + j]. Every line is read whole before any of it
// is written.
void filter_block(const Coefficients& k, uint8_t* lines, size_t stride, uint32_t count, uint32_t n, Work& work) {
    const double a0 = k.a0, a1 = k.a1, a2 = k.a2, a3 = k.a3, b1 = k.b1, b2 = k.b2;
    double* const y = work.sums.data();
    const auto row = [&](uint32_t i) -> const uint8_t* { return lines + i * stride; };

    // Causal pass; the line is taken to continue to the left with x[0].
    for (uint32_t j = 0; j < count; ++j) {
        y[j] = k.coefp * double(row(0)[j]);
        y[count + j] = a0 * row(1)[j] + k.coefn * double(row(0)[j]);
    }
    for (uint32_t i = 2; i < n; ++i) {
        const uint8_t* const x = row(i);
        const uint8_t* const x1 = row(i - 1);
        double* const yi = y + size_t{i} * count;
        const double* const y1 = yi - count;
        const double* const y2 = y1 - count;
        for (uint32_t j = 0; j < count; ++j) yi[j] = a0 * x[j] + a1 * x1[j] + b1 * y1[j] + b2 * y2[j];
    }

    // Anti-causal pass, continued to the right with x[n - 1]; each sum is
    // added to the causal result as soon as it is known.
    double* const c1 = work.next1.data();
    double* const c2 = work.next2.data();
    for (uint32_t j = 0; j < count; ++j) {
        const double c = k.coefn * double(row(n - 1)[j]);
        c1[j] = c2[j] = c;
        y[size_t{n - 1} * count + j] += c;
        y[size_t{n - 2} * count + j] += c;
    }
    for (uint32_t i = n - 2; i-- > 0;) {
        const uint8_t* const x1 = row(i + 1);
        const uint8_t* const x2 = row(i + 2);
        double* const yi = y + size_t{i} * count;
        for (uint32_t j = 0; j < count; ++j) {
            const double c = a2 * x1[j] + a3 * x2[j] + b1 * c1[j] + b2 * c2[j];
            c2[j] = c1[j];
            c1[j] = c;
            yi[j] += c;
        }
    }

    for (uint32_t i = 0; i < n; ++i) store_row(y + size_t{i} * count, lines + i * stride, count);
}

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

    Work work(std::max({width, height, depth}));
    const size_t plane = size_t{width} * height;
    if (lowered == 'x') {
        // Blocks of rows, transposed into a tile so that the rows lie side by side.
        work.tile.resize(size_t{width} * block_lines);
        const size_t rows = size_t{height} * depth * channels;
        for (size_t first = 0; first < rows; first += block_lines) {
            const uint32_t count = uint32_t(std::min<size_t>(block_lines, rows - first));
            uint8_t* const source = data + first * width;
            uint8_t* const tile = work.tile.data();
            for (uint32_t j = 0; j < count; ++j) {
                for (uint32_t i = 0; i < width; ++i) tile[size_t{i} * count + j] = source[j * size_t{width} + i];
            }
            filter_block(coefficients, tile, count, count, width, work);
            for (uint32_t j = 0; j < count; ++j) {
                for (uint32_t i = 0; i < width; ++i) source[j * size_t{width} + i] = tile[size_t{i} * count + j];
            }
        }
    } else if (lowered == 'y') {
        for (size_t slice = 0; slice < size_t{depth} * channels; ++slice) {
            for (uint32_t x = 0; x < width; x += block_lines) {
                filter_block(coefficients, data + slice * plane + x, width, std::min(block_lines, width - x), height,
                             work);
            }
        }
    } else {
        const size_t volume = plane * depth;
        for (uint32_t c = 0; c < channels; ++c) {
            for (size_t first = 0; first < plane; first += block_lines) {
                const uint32_t count = uint32_t(std::min<size_t>(block_lines, plane - first));
                filter_block(coefficients, data + c * volume + first, plane, count, depth, work);
            }
        }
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
