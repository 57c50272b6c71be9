// The library's own exp and hypot, which give the same bits on every
// platform. The exponential must round to the very floats glibc's gives
// (the recursive Gaussian's coefficients are those floats); the length must
// be the correctly rounded one.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>

#include "tavik/image/portable_math_p.h"

namespace {

using tavik_library::detail::correctly_rounded_hypot;
using tavik_library::detail::portable_exp;

float float_of_bits(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Every positive float up to infinity, and its negation, at a stride (every
// float with TAVIK_EXHAUSTIVE=1, as tools/soak.sh runs it: about a minute).
TEST(PortableExp, RoundsToGlibcsFloatForEveryFloatArgument) {
#ifndef __GLIBC__
    GTEST_SKIP() << "the reference is glibc's exp";
#endif
    const char* exhaustive = std::getenv("TAVIK_EXHAUSTIVE");
    const uint32_t stride = exhaustive != nullptr && std::strcmp(exhaustive, "1") == 0 ? 1 : 257;
    for (uint32_t bits = 1; bits <= 0x7F800000u; bits += stride) {
        for (const double x : {double{float_of_bits(bits)}, -double{float_of_bits(bits)}}) {
            ASSERT_TRUE(same_bits(float(portable_exp(x)), float(std::exp(x))))
                << "x = " << x << ": " << float(portable_exp(x)) << " against " << float(std::exp(x));
        }
    }
    EXPECT_TRUE(std::isnan(portable_exp(NAN)));
    EXPECT_EQ(portable_exp(0.0), 1.0);
}

// The plasma compares differences of erfc with a threshold of 1e-6, so
// agreeing with glibc's to about 13 digits leaves every decision as it was
// but where the chance lies within 1e-19 of the threshold.
TEST(PortableErfc, AgreesWithTheSystemsToThirteenDigits) {
    for (int i = -30 * 4096; i <= 27 * 4096; ++i) {
        const double x = i / 4096.0 + 1e-7 * (i % 7);
        const double expected = std::erfc(x);
        if (expected < 1e-300) continue;
        ASSERT_LE(std::fabs(tavik_library::detail::portable_erfc(x) - expected), 1e-13 * expected) << "x = " << x;
    }
    EXPECT_EQ(tavik_library::detail::portable_erfc(0.0), 1.0);
    EXPECT_EQ(tavik_library::detail::portable_erfc(30.0), 0.0);
    EXPECT_EQ(tavik_library::detail::portable_erfc(-30.0), 2.0);
}

// Whether r is the double nearest sqrt(u^2 + v^2): the squares of the two
// midpoints around r bracket u^2 + v^2, compared exactly as rationals with
// a common power of two (every quantity is an integer times 2^e).
bool nearest_root(float u, float v, double r) {
    using i128 = __int128;
    int e;
    const double m = std::frexp(r, &e);  // r = M 2^(e - 53), M of 53 bits
    const i128 M = i128(std::ldexp(m, 53));
    // A midpoint (2M -+ 1) 2^(e-54), squared, in units of 2^(2e-108).
    const auto square_of_mid = [](i128 twice) { return twice * twice; };
    // u^2 + v^2 in the same units: exact while these do not exceed the
    // squares' own, which holds for legs at most 2^25 apart.
    const auto scaled_square = [&](float w) {
        int ew;
        const i128 W = i128(std::ldexp(std::frexp(std::fabs(double{w}), &ew), 24));  // w = W 2^(ew-24)
        const int shift = 2 * (ew - 24) - (2 * e - 108);
        return shift >= 0 ? (W * W) << shift : -1;
    };
    const i128 su = u == 0 ? 0 : scaled_square(u), sv = v == 0 ? 0 : scaled_square(v);
    if (su < 0 || sv < 0) return true;  // beyond what this check can compare exactly
    const i128 sum = su + sv;
    return square_of_mid(2 * M - 1) <= sum && sum <= square_of_mid(2 * M + 1);
}

TEST(CorrectlyRoundedHypot, KnownValuesAndTheNearestDoubleOverRandomFloats) {
    EXPECT_EQ(correctly_rounded_hypot(3.0f, -4.0f), 5.0);
    EXPECT_EQ(correctly_rounded_hypot(0.0f, -2.5f), 2.5);
    EXPECT_EQ(correctly_rounded_hypot(1.0f, 1.0f), std::sqrt(2.0));
    EXPECT_EQ(correctly_rounded_hypot(0x1p127f, 0x1p100f), 0x1p127);  // far smaller second leg
    EXPECT_EQ(correctly_rounded_hypot(0x1p127f, 0x1p127f), std::sqrt(2.0) * 0x1p127);
    // A case glibc's hypot rounds the other way (checked in exact rationals).
    EXPECT_EQ(correctly_rounded_hypot(0x1.574d06p+0f, -0x1.ea67aap-1f), 0x1.a5e05f19b92a3p+0);

    std::mt19937 random(20270104);
    std::uniform_real_distribution<float> mantissa(1.0f, 2.0f);
    std::uniform_int_distribution<int> exponent(-30, 30), gap(0, 25);
    for (int i = 0; i < 200000; ++i) {
        const int e = exponent(random);
        const float u = std::ldexp(mantissa(random), e) * (i % 2 ? -1.0f : 1.0f);
        const float v = std::ldexp(mantissa(random), e - gap(random)) * (i % 3 ? 1.0f : -1.0f);
        const double r = correctly_rounded_hypot(u, v);
        ASSERT_TRUE(nearest_root(u, v, r)) << u << ", " << v << " gives " << r;
        ASSERT_EQ(r, correctly_rounded_hypot(v, u));
    }
}

}  // namespace
