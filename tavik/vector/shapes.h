// Anti-aliased shapes: the types that describe them. The shapes are drawn by
// the draw_smooth_... members of Tavik<T> (image/image.h).
//
// Every pixel is a unit square: pixel (x, y) covers [x, x + 1) x [y, y + 1),
// so its centre is (x + 0.5, y + 0.5). A shape covers a fraction of each
// pixel, computed exactly by area (not by sampling) and kept to 8 bits; each
// element becomes old + (colour - old) x coverage x opacity, opacity clamped
// to 0..1. The shapes are drawn in slice 0, in every channel, and clipped to
// the image.
#pragma once

namespace tavik_library {

/// A point in pixel coordinates: (0, 0) is the top-left corner of the first pixel.
struct TavikPoint {
    float x = 0;  ///< Column coordinate.
    float y = 0;  ///< Row coordinate.
};

/// How a stroke ends at the two ends of an open line.
enum class TavikLineCap {
    butt,    ///< Square, flush with the end point.
    round,   ///< A half disc around the end point.
    square,  ///< Square, extended by half the width past the end point.
};

/// How a stroke turns at the inner points of a polyline.
enum class TavikLineJoin {
    miter,  ///< Sharp corner, bevelled where it would reach past the miter limit.
    round,  ///< A disc around the corner point.
    bevel,  ///< The corner cut straight across.
};

/// Which points a polygon of several contours covers.
enum class TavikFillRule {
    non_zero,  ///< Points the contours wind around at least once, either way.
    even_odd,  ///< Points inside an odd number of contours.
};

/// The pen of a stroked line or outline.
struct TavikStroke {
    float width = 1;                          ///< Full width in pixels.
    TavikLineCap cap = TavikLineCap::butt;    ///< Ends of open lines.
    TavikLineJoin join = TavikLineJoin::miter;  ///< Corners of polylines.
    /// A miter join longer than miter_limit x width / 2 from the corner
    /// point is drawn as a bevel.
    float miter_limit = 4;
};

}  // namespace tavik_library
