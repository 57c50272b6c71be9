// The shapes of the anti-aliased drawing as exact geometry, and their ideal
// coverage of each pixel, for comparing the rasterizer's output with.
//
// A shape is a signed distance bound: negative inside, positive outside, and
// never larger in magnitude than the true distance to the shape's border.
// The reference coverage of a pixel splits it into 16 x 16 sub-pixels; a
// sub-pixel farther from the border than its half diagonal is wholly inside
// or outside, any other is sampled again at 16 x 16 points. Edges are thus
// resolved to 1/256 of a pixel, well within the 2/255 the tests allow.
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "tavik/vector/shapes.h"

namespace tavik_test {

using Distance = std::function<double(double x, double y)>;

struct P {
    double x, y;
};

// The length of (x, y); std::hypot guards against overflow these sizes
// never reach, at several times the cost.
inline double norm(double x, double y) { return std::sqrt(x * x + y * y); }

inline double segment_distance(P p, P a, P b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    const double t = len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
    return norm(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

// Polygons of several contours under a fill rule: inside by the winding
// number, distance to the nearest edge.
inline Distance polygon(std::vector<std::vector<P>> contours, tavik_library::TavikFillRule rule) {
    return [contours = std::move(contours), rule](double x, double y) {
        int winding = 0;
        double nearest = INFINITY;
        for (const auto& c : contours) {
            for (size_t i = 0; i < c.size(); ++i) {
                const P a = c[i], b = c[(i + 1) % c.size()];
                nearest = std::min(nearest, segment_distance({x, y}, a, b));
                const double side = (b.x - a.x) * (y - a.y) - (x - a.x) * (b.y - a.y);
                if (a.y <= y && b.y > y && side > 0) ++winding;
                if (b.y <= y && a.y > y && side < 0) --winding;
            }
        }
        const bool inside = rule == tavik_library::TavikFillRule::non_zero ? winding != 0 : (winding & 1) != 0;
        return inside ? -nearest : nearest;
    };
}

inline Distance capsule(P a, P b, double half_width) {
    return [=](double x, double y) { return segment_distance({x, y}, a, b) - half_width; };
}

inline Distance disc(P c, double r) { return capsule(c, c, r); }

// The ellipse of radius r1 along `angle`, r2 across: a bound through the
// map that turns it into the unit circle, which shrinks distances by at
// most the smaller radius.
inline Distance ellipse(P c, double r1, double r2, double angle) {
    return [=](double x, double y) {
        const double dx = x - c.x, dy = y - c.y;
        const double u = dx * std::cos(angle) + dy * std::sin(angle);
        const double v = -dx * std::sin(angle) + dy * std::cos(angle);
        return (norm(u / r1, v / r2) - 1) * std::min(r1, r2);
    };
}

inline Distance rounded_box(double x0, double y0, double x1, double y1, double r) {
    return [=](double x, double y) {
        const double qx = std::fabs(x - (x0 + x1) / 2) - ((x1 - x0) / 2 - r);
        const double qy = std::fabs(y - (y0 + y1) / 2) - ((y1 - y0) / 2 - r);
        return norm(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) - r;
    };
}

inline Distance united(std::vector<Distance> parts) {
    return [parts = std::move(parts)](double x, double y) {
        double d = INFINITY;
        for (const auto& part : parts) d = std::min(d, part(x, y));
        return d;
    };
}

inline Distance minus(Distance a, Distance b) {
    return [=](double x, double y) { return std::max(a(x, y), -b(x, y)); };
}

// The ideal coverage of pixel (px, py), 0 to 1.
inline double ideal_coverage(const Distance& shape, int px, int py) {
    const double corner = std::sqrt(0.5) + 1e-9;  // half diagonal of a pixel
    const double centre = shape(px + 0.5, py + 0.5);
    if (centre >= corner) return 0;
    if (centre <= -corner) return 1;
    double covered = 0;
    for (int j = 0; j < 16; ++j) {
        for (int i = 0; i < 16; ++i) {
            const double sx = px + (i + 0.5) / 16, sy = py + (j + 0.5) / 16;
            const double d = shape(sx, sy);
            if (d >= corner / 16) continue;
            if (d <= -corner / 16) {
                covered += 1;
                continue;
            }
            int inside = 0;
            for (int l = 0; l < 16; ++l) {
                for (int k = 0; k < 16; ++k) {
                    inside += shape(px + (i + (k + 0.5) / 16) / 16, py + (j + (l + 0.5) / 16) / 16) <= 0;
                }
            }
            covered += inside / 256.0;
        }
    }
    return covered / 256;
}

}  // namespace tavik_test
