// The exact-area scanline rasterizer behind the anti-aliased shapes: edges of
// closed contours in, 8-bit coverage of every pixel out, row by row.
// Private to the library.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "tavik/vector/shapes.h"

namespace tavik_library::detail {

// Outlines are built in double precision, so that a shape far from the
// origin keeps its sub-pixel detail.
struct Vec2 {
    double x, y;
};
using Contour = std::vector<Vec2>;

// Coverage of pixel (x, y) is the area of the filled region inside the unit
// square [x, x + 1) x [y, y + 1). The region is resolved exactly under the
// fill rule, so overlapping contours count once (non-zero) and crossing
// edges are handled where they cross: no sampling in x or y.
class CoverageRasterizer {
public:
    // Edge from (x0, y0) to (x1, y1) of a closed contour; the direction sets
    // its winding. Edges with a NaN or infinite coordinate make the whole
    // shape empty: such input has no sound area.
    void add_edge(double x0, double y0, double x1, double y1);
    // The closed contour through the points, the last joined to the first.
    void add_contour(const std::vector<TavikPoint>& points);
    void add_contour(const TavikPoint* points, size_t count);
    void add_contour(const Contour& points);

    // One row of coverage: columns [x_begin, x_begin + n) of row y, 0 to 255.
    using RowSink = std::function<void(int64_t y, int64_t x_begin, const uint8_t* coverage, int64_t n)>;
    // Resolves the edges under `rule` over the pixels [0, width) x [0, height)
    // and hands every row that has any coverage to `sink`, top to bottom.
    void render(TavikFillRule rule, int64_t width, int64_t height, const RowSink& sink) const;

private:
    struct Edge {
        double x0, y0, x1, y1;  // y0 < y1
        double dxdy;
        int winding;  // +1 for an edge that ran downward, -1 upward
        double x_at(double y) const { return x0 + (y - y0) * dxdy; }
    };
    std::vector<Edge> edges_;
    bool invalid_ = false;
};

}  // namespace tavik_library::detail
