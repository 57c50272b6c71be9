// Functions of the math library whose results differ between systems in
// the last place (glibc's and mingw-w64's exp, erfc and hypot do), written here
// with IEEE arithmetic alone, which gives the same bits everywhere. A
// result that depends on them is then the same on every platform.
// Private to the library.
#pragma once

namespace tavik_library::detail {

// e^x for x a float (as a double): about 1 ulp from the exact value, and
// rounded to float it equals float(std::exp(x)) under glibc for every
// float x (checked over all of them by the tests and tools/soak.sh). Below
// -708 it is 0, above 709.8 infinity; NaN gives NaN.
double portable_exp(double x);

// The complementary error function, within about 1e-13 of the exact value
// relative to it wherever it exceeds 1e-300.
double portable_erfc(double x);

// sqrt(u^2 + v^2) of two finite floats, correctly rounded to double.
double correctly_rounded_hypot(float u, float v);

}  // namespace tavik_library::detail
