// Outlines of the anti-aliased shapes as closed polygons, for the exact-area
// rasterizer. Curves become polygons whose chords stay within a thousandth
// of a pixel of the curve. Private to the library.
#pragma once

#include <vector>

#include "tavik/vector/coverage_p.h"
#include "tavik/vector/shapes.h"

namespace tavik_library::detail {

// Every builder appends contours of positive orientation (area > 0 by the
// shoelace sum), so that their union is filled under the non-zero rule;
// "hole" contours are appended reversed.
using Contours = std::vector<Contour>;

// The filled ellipse centred on (cx, cy), radius r1 along the direction at
// `angle` radians from the x axis, r2 across it.
void append_ellipse(Contours& out, double cx, double cy, double r1, double r2, double angle, bool hole = false);

// The ring between the ellipses of radii (r1 + w/2, r2 + w/2) and
// (r1 - w/2, r2 - w/2); a filled ellipse where the inner one vanishes.
void append_ellipse_outline(Contours& out, double cx, double cy, double r1, double r2, double angle, double width);

// The box [x0, x1] x [y0, y1] with corners rounded by `radius` (at most half
// the shorter side).
void append_rounded_rectangle(Contours& out, double x0, double y0, double x1, double y1, double radius,
                              bool hole = false);

// The outline of width `width` around the box's border: the box grown by
// width / 2 minus the box shrunk by width / 2, radii grown and shrunk alike.
void append_rounded_rectangle_outline(Contours& out, double x0, double y0, double x1, double y1, double radius,
                                      double width);

// The stroke of the polyline through the points with `stroke`'s pen: one
// piece per segment, cap and join, overlapping where they meet. Segments of
// zero length are skipped; a single point gets its caps (round: a disc,
// square: a square), a butt-capped one nothing. `closed` joins the last
// point to the first and has no caps.
void append_stroke(Contours& out, const std::vector<Vec2>& points, bool closed, const TavikStroke& stroke);

}  // namespace tavik_library::detail
