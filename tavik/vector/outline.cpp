// Outlines of the anti-aliased shapes. Strokes are the union of simple
// pieces (a rectangle per segment, a disc, triangle or quadrilateral per
// join, a disc or square per cap), all wound the same way: the rasterizer
// resolves their overlaps exactly, so no piece has to be trimmed to fit.
#include "tavik/vector/outline_p.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tavik_library::detail {

namespace {

// The largest distance allowed between a curve and its polygon, in pixels.
constexpr double flatness = 0.001;
// Segments of a full turn, at most: a curve of any size stays bounded.
constexpr int max_segments = 1 << 14;

// Segments for a full turn of radius r within `flatness`.
int turn_segments(double r) {
    if (!(r > flatness)) return 8;
    // The step vanishes for radii so large that 1 - flatness / r rounds to 1.
    const double step = 2 * std::acos(1 - flatness / r);
    const double segments = step > 0 ? std::ceil(2 * std::numbers::pi / step) : double(max_segments);
    return int(std::clamp(segments, 8.0, double(max_segments)));
}

double signed_area(const Contour& c) {
    double sum = 0;
    for (size_t i = 0; i < c.size(); ++i) {
        const Vec2& a = c[i];
        const Vec2& b = c[(i + 1) % c.size()];
        sum += a.x * b.y - b.x * a.y;
    }
    return sum / 2;
}

// Appends the contour wound positively (or negatively for a hole).
void append_oriented(Contours& out, Contour c, bool hole = false) {
    if (c.size() < 3) return;
    if ((signed_area(c) < 0) != hole) std::reverse(c.begin(), c.end());
    out.push_back(std::move(c));
}

Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
Vec2 operator*(Vec2 a, double s) { return {a.x * s, a.y * s}; }
double dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
double cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }
double length(Vec2 a) { return std::hypot(a.x, a.y); }

void append_disc(Contours& out, Vec2 centre, double r) {
    if (r > 0) append_ellipse(out, centre.x, centre.y, r, r, 0);
}

// An arc of radius r around c from angle a0 to a1 (radians, increasing).
void append_arc_points(Contour& c, Vec2 centre, double r, double a0, double a1) {
    const int n = std::max(1, int(std::ceil(turn_segments(r) * (a1 - a0) / (2 * std::numbers::pi))));
    for (int i = 0; i <= n; ++i) {
        const double a = a0 + (a1 - a0) * i / n;
        c.push_back({centre.x + r * std::cos(a), centre.y + r * std::sin(a)});
    }
}

}  // namespace

void append_ellipse(Contours& out, double cx, double cy, double r1, double r2, double angle, bool hole) {
    r1 = std::fabs(r1);
    r2 = std::fabs(r2);
    if (!(r1 > 0) || !(r2 > 0)) return;
    // The chord error of an ellipse is at most that of the circle of its
    // larger radius.
    const int n = turn_segments(std::max(r1, r2));
    const double cu = std::cos(angle), su = std::sin(angle);
    Contour c(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double t = 2 * std::numbers::pi * i / n;
        const double u = r1 * std::cos(t), v = r2 * std::sin(t);
        c[size_t(i)] = {cx + u * cu - v * su, cy + u * su + v * cu};
    }
    append_oriented(out, std::move(c), hole);
}

void append_ellipse_outline(Contours& out, double cx, double cy, double r1, double r2, double angle, double width) {
    const double half = std::fabs(width) / 2;
    r1 = std::fabs(r1);
    r2 = std::fabs(r2);
    if (!(half > 0)) return;
    append_ellipse(out, cx, cy, r1 + half, r2 + half, angle);
    if (r1 - half > 0 && r2 - half > 0) append_ellipse(out, cx, cy, r1 - half, r2 - half, angle, true);
}

void append_rounded_rectangle(Contours& out, double x0, double y0, double x1, double y1, double radius, bool hole) {
    if (x0 > x1) std::swap(x0, x1);
    if (y0 > y1) std::swap(y0, y1);
    if (!(x1 > x0) || !(y1 > y0)) return;
    const double r = std::clamp(radius, 0.0, std::min(x1 - x0, y1 - y0) / 2);
    Contour c;
    if (!(r > 0)) {
        c = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    } else {
        const double pi = std::numbers::pi;
        append_arc_points(c, {x1 - r, y0 + r}, r, -pi / 2, 0);
        append_arc_points(c, {x1 - r, y1 - r}, r, 0, pi / 2);
        append_arc_points(c, {x0 + r, y1 - r}, r, pi / 2, pi);
        append_arc_points(c, {x0 + r, y0 + r}, r, pi, 3 * pi / 2);
    }
    append_oriented(out, std::move(c), hole);
}

void append_rounded_rectangle_outline(Contours& out, double x0, double y0, double x1, double y1, double radius,
                                      double width) {
    const double half = std::fabs(width) / 2;
    if (!(half > 0)) return;
    if (x0 > x1) std::swap(x0, x1);
    if (y0 > y1) std::swap(y0, y1);
    radius = std::clamp(radius, 0.0, std::min(x1 - x0, y1 - y0) / 2);
    append_rounded_rectangle(out, x0 - half, y0 - half, x1 + half, y1 + half, radius + half);
    if (x1 - x0 > 2 * half && y1 - y0 > 2 * half) {
        append_rounded_rectangle(out, x0 + half, y0 + half, x1 - half, y1 - half, std::max(radius - half, 0.0), true);
    }
}

void append_stroke(Contours& out, const std::vector<Vec2>& input, bool closed, const TavikStroke& stroke) {
    const double half = std::fabs(double{stroke.width}) / 2;
    if (!(half > 0) || input.empty()) return;
    // Consecutive equal points make no segment and no corner.
    std::vector<Vec2> points;
    for (const Vec2& p : input) {
        if (points.empty() || p.x != points.back().x || p.y != points.back().y) points.push_back(p);
    }
    if (closed && points.size() > 1 && points.front().x == points.back().x && points.front().y == points.back().y) {
        points.pop_back();
    }
    if (points.size() == 1) {
        if (stroke.cap == TavikLineCap::round) append_disc(out, points[0], half);
        if (stroke.cap == TavikLineCap::square) {
            const Vec2 p = points[0];
            append_oriented(out, {{p.x - half, p.y - half}, {p.x + half, p.y - half}, {p.x + half, p.y + half},
                                  {p.x - half, p.y + half}});
        }
        return;
    }
    const size_t n = points.size();
    const size_t segments = closed ? n : n - 1;
    const bool square = !closed && stroke.cap == TavikLineCap::square;
    for (size_t i = 0; i < segments; ++i) {
        const Vec2 a = points[i], b = points[(i + 1) % n];
        const Vec2 d = (b - a) * (1 / length(b - a));
        const Vec2 normal = Vec2{-d.y, d.x} * half;
        // Square caps lengthen the first and last segments by half the width.
        const Vec2 start = square && i == 0 ? a - d * half : a;
        const Vec2 end = square && i == segments - 1 ? b + d * half : b;
        append_oriented(out, {start + normal, end + normal, end - normal, start - normal});
    }
    if (!closed && stroke.cap == TavikLineCap::round) {
        append_disc(out, points.front(), half);
        append_disc(out, points.back(), half);
    }
    // Joins at every corner: the inner points, and every point of a closed line.
    for (size_t i = closed ? 0 : 1; i < (closed ? n : n - 1); ++i) {
        const Vec2 p = points[i];
        const Vec2 prev = points[(i + n - 1) % n], next = points[(i + 1) % n];
        const Vec2 d1 = (p - prev) * (1 / length(p - prev));
        const Vec2 d2 = (next - p) * (1 / length(next - p));
        const double turn = cross(d1, d2);
        if (turn == 0 && dot(d1, d2) > 0) continue;  // straight on: the rectangles meet flush
        if (stroke.join == TavikLineJoin::round) {
            append_disc(out, p, half);
            continue;
        }
        // The outer side of the corner is the one the line turns away from.
        const double side = turn > 0 ? -1 : 1;
        const Vec2 n1 = Vec2{-d1.y, d1.x} * (half * side);
        const Vec2 n2 = Vec2{-d2.y, d2.x} * (half * side);
        const Vec2 bisector = n1 + n2;
        const double bisector_length = length(bisector);
        if (stroke.join == TavikLineJoin::miter && bisector_length > 0) {
            // The tip lies on the bisector, half / sin(theta / 2) from the
            // corner, theta the angle between the two segments.
            const double sin_half = dot(bisector * (1 / bisector_length), n1) / half;
            if (sin_half > 0 && 1 / sin_half <= double{stroke.miter_limit}) {
                const Vec2 tip = p + bisector * (half / sin_half / bisector_length);
                append_oriented(out, {p, p + n1, tip, p + n2});
                continue;
            }
        }
        append_oriented(out, {p, p + n1, p + n2});
    }
}

}  // namespace tavik_library::detail
