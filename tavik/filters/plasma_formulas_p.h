// The two factors of a plasma's Gaussian draws, one per 15-bit random
// number r: the radius sqrt(-2 log u) and the cosine of the angle 2 pi v.
// The factor and the term keep the logarithm finite.
//
// The library does not evaluate these at run time: the system's logarithm
// and cosine differ in the last place between platforms, so the values
// glibc gives are compiled in (plasma_tables.cpp, written by
// tools/plasmagen) and every platform draws the same plasma. The formulas
// stay here for that tool and for the test that checks the tables against
// them. Private to the library.
#pragma once

#include <cmath>

namespace tavik_library::detail {

inline constexpr int plasma_table_size = 32768;

inline double plasma_radius_formula(int r) {
    const double u = r / 32767.0;
    return std::sqrt(-2 * std::log(u * 0.9999999998 + 1e-10));
}

inline double plasma_cosine_formula(int r) { return std::cos(6.2831853071795862 * (r / 32767.0)); }

// The tables: plasma_radius[r] == plasma_radius_formula(r) and
// plasma_cosine[r] == plasma_cosine_formula(r) as glibc computes them.
extern const double plasma_radius[plasma_table_size];
extern const double plasma_cosine[plasma_table_size];

}  // namespace tavik_library::detail
