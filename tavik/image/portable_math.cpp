#include "tavik/image/portable_math_p.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <utility>

namespace tavik_library::detail {

// e^x = 2^k e^r with k the integer nearest x / ln 2 and |r| <= ln 2 / 2. The
// high part of ln 2 has 32 bits, so k ln2_hi is exact for every k this range
// gives and x - k ln2_hi is exact too; r then carries the low part. e^r is
// its Taylor polynomial to r^13, whose remainder is below 2^-57 for such r.
double portable_exp(double x) {
    if (std::isnan(x)) return x;
    if (x > 709.8) return INFINITY;
    if (x < -708.0) return 0.0;  // below the smallest normal double, and 0 as a float
    constexpr double ln2_hi = 0x1.62e42feep-1, ln2_lo = 0x1.a39ef35793c76p-33;
    constexpr double inv_ln2 = 0x1.71547652b82fep+0;
    const double k = std::floor(x * inv_ln2 + 0.5);
    const double r = (x - k * ln2_hi) - k * ln2_lo;
    constexpr double inverse_factorials[] = {
        1.0 / 479001600.0, 1.0 / 39916800.0, 1.0 / 3628800.0, 1.0 / 362880.0, 1.0 / 40320.0, 1.0 / 5040.0,
        1.0 / 720.0,       1.0 / 120.0,      1.0 / 24.0,      1.0 / 6.0,      0.5,           1.0};
    double p = 1.0 / 6227020800.0;  // 1/13!
    for (const double c : inverse_factorials) p = p * r + c;
    // 1 is added last, so the rounding of the polynomial's small terms hardly
    // shows; the scaling by 2^k is exact, as every result is a normal double.
    return std::ldexp(1.0 + p * r, int(k));
}

// erf by its Taylor series below 1.25, where 1 - erf loses little to
// cancellation; beyond, erfc by its continued fraction
//   erfc(x) = e^(-x^2) / sqrt(pi) * 1 / (x + (1/2) / (x + 1 / (x + (3/2) / (x + ...)))),
// evaluated upwards from a depth that reaches double precision at that x.
// Negative x by erfc(-x) = 2 - erfc(x).
double portable_erfc(double x) {
    if (std::isnan(x)) return x;
    if (x < 0) return 2.0 - portable_erfc(-x);
    constexpr double two_over_sqrt_pi = 1.1283791670955126, one_over_sqrt_pi = 0.56418958354775628;
    if (x < 1.25) {
        // erf(x) = 2 / sqrt(pi) * sum of c_n x^(2n+1), c_n = (-1)^n / (n! (2n + 1)),
        // to n = 27, past which the terms fall below 2^-60 of the sum.
        constexpr auto coefficients = [] {
            std::array<double, 28> c{};
            double factorial = 1;
            for (int n = 0; n < 28; ++n) {
                if (n > 0) factorial *= n;
                c[n] = (n % 2 == 0 ? 1.0 : -1.0) / (factorial * (2 * n + 1));
            }
            return c;
        }();
        const double x2 = x * x;
        double sum = coefficients[27];
        for (int n = 26; n >= 0; --n) sum = sum * x2 + coefficients[n];
        return 1.0 - two_over_sqrt_pi * (sum * x);
    }
    if (x > 27.3) return 0.0;  // e^(-x^2) below the smallest double
    // The depth the fraction needs falls as 1 / x^2.
    double fraction = x;
    for (int n = 12 + int(180.0 / (x * x)); n >= 1; --n) fraction = x + (n * 0.5) / fraction;
    return portable_exp(-x * x) * one_over_sqrt_pi / fraction;
}

// In integers: with a = A 2^ea and b = B 2^eb (A, B of 24 bits, a >= b),
// u^2 + v^2 = 2^(2 eb) N for N = A^2 2^(2 (ea - eb)) + B^2, exact in 128
// bits, and its square root is rounded to 53 bits from the integer square
// root of N scaled to 110 bits, with the remainder as the sticky bit.
double correctly_rounded_hypot(float u, float v) {
    double a = std::fabs(double{u}), b = std::fabs(double{v});
    if (a < b) std::swap(a, b);
    if (b == 0) return a;
    int ea, eb;
    const uint64_t A = uint64_t(std::ldexp(std::frexp(a, &ea), 24));
    const uint64_t B = uint64_t(std::ldexp(std::frexp(b, &eb), 24));
    const int gap = ea - eb;
    // b / a < 2^-31: the root lies within a 2^-62 of a, which is a double,
    // nearer than half its last place.
    if (gap > 31) return a;
    using u128 = unsigned __int128;
    const u128 n = (u128(A * A) << (2 * gap)) + u128(B * B);
    int bits = 0;
    for (u128 rest = n; rest != 0; rest >>= 1) ++bits;
    const int shift = (110 - bits) / 2;  // n 4^shift has 109 or 110 bits
    const u128 scaled = n << (2 * shift);
    uint64_t root = uint64_t(std::sqrt(double(scaled)));  // then made exact: floor(sqrt(scaled))
    while (u128(root) * root > scaled) --root;
    while (u128(root + 1) * (root + 1) <= scaled) ++root;
    // root has 55 bits: 53 to keep, a guard bit, and a last bit that with the
    // remainder tells whether anything lies beyond the halfway point.
    uint64_t kept = root >> 2;
    const bool guard = (root & 2) != 0;
    const bool beyond = (root & 1) != 0 || u128(root) * root != scaled;
    if (guard && (beyond || (kept & 1) != 0)) ++kept;
    return std::ldexp(double(kept), eb - 24 - shift + 2);
}

}  // namespace tavik_library::detail
