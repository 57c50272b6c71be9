// The unit direction of an ellipse's first axis on its double-precision
// path (draw/ellipse.cpp), for the check that every platform computes the
// same one. Private to the library.
#pragma once

namespace tavik_library::detail {

// (cu, cv) = (ru, rv) / |(ru, rv)|, infinite components taken as +-1 and
// the others then as 0; (1, 0) when that length is 0 or NaN.
void ellipse_unit_direction(float ru, float rv, double& cu, double& cv);

}  // namespace tavik_library::detail
