// The plasma's compiled-in Gaussian factors are the values glibc's
// logarithm and cosine give for their formulas, entry for entry: on Linux
// the tables are regenerated here and compared bit for bit. (Elsewhere the
// system's functions differ in the last place, which is why the tables
// exist; the Windows build compares their digest with the Linux one. glibc
// itself takes other code on an x86-64 processor without FMA, whose cosine
// differs in 20 of the entries: there the comparison is skipped.)
#include <gtest/gtest.h>

#include <cstring>

#include "tavik/filters/plasma_formulas_p.h"

namespace {

using namespace tavik_library::detail;

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(PlasmaTables, EqualGlibcsValuesOfTheirFormulas) {
#ifndef __GLIBC__
    GTEST_SKIP() << "the tables hold glibc's values; other systems' functions differ in the last place";
#endif
#if defined(__x86_64__)
    if (!__builtin_cpu_supports("fma")) GTEST_SKIP() << "glibc's functions without FMA differ in the last place";
#endif
    for (int r = 0; r < plasma_table_size; ++r) {
        ASSERT_TRUE(same_bits(plasma_radius[r], plasma_radius_formula(r)))
            << "radius " << r << ": table " << plasma_radius[r] << ", formula " << plasma_radius_formula(r);
        ASSERT_TRUE(same_bits(plasma_cosine[r], plasma_cosine_formula(r)))
            << "cosine " << r << ": table " << plasma_cosine[r] << ", formula " << plasma_cosine_formula(r);
    }
}

}  // namespace
