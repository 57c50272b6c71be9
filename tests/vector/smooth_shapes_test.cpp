// The anti-aliased shapes against the ideal coverage of their exact
// geometry, over a table of random shapes of every kind; watertightness of
// shapes that share an edge; clipping on every side; colour, opacity,
// channels and pixel types; and hostile input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <random>
#include <string>

#include "ideal_shapes.h"
#include "support/expect_message.h"
#include "tavik/image/image.h"
#include "tavik/report/exception.h"

namespace {

using namespace tavik_library;
using tavik_test::Distance;
using tavik_test::P;

using Image = Tavik<unsigned char>;
// The test images start at 0, so drawing this value at opacity 1 leaves each pixel's coverage in
// 255ths as its byte.
const unsigned char white = 255;

// One shape: how the library draws it, offset by (dx, dy), and its ideal geometry.
struct ShapeCase {
    std::string name;
    // The offset is added to every coordinate, so a test can slide the shape under a smaller image
    // without building a second table.
    std::function<void(Image&, float dx, float dy)> draw;
    // This describes the shape at offset zero only; a shifted drawing has to be compared with a
    // shifted part of the full image.
    Distance ideal;
};

const char* cap_name(TavikLineCap cap) {
    return cap == TavikLineCap::butt ? "butt" : cap == TavikLineCap::round ? "round" : "square";
}
const char* join_name(TavikLineJoin join) {
    return join == TavikLineJoin::miter ? "miter" : join == TavikLineJoin::round ? "round" : "bevel";
}

P sub(P a, P b) { return {a.x - b.x, a.y - b.y}; }
P add(P a, P b) { return {a.x + b.x, a.y + b.y}; }
P scale(P a, double s) { return {a.x * s, a.y * s}; }
// The vector must not be zero: 1 / 0 gives infinity, and 0 times that gives NaN. Neighbouring
// points of a stroke therefore have to differ.
P unit(P a) { return scale(a, 1 / std::hypot(a.x, a.y)); }

// The non-zero rule makes a contour count as inside whichever way it is wound, so callers need not
// order the corners by the direction of a bend.
Distance convex(std::vector<P> points) { return tavik_test::polygon({std::move(points)}, TavikFillRule::non_zero); }

// The ideal stroke of an open or closed polyline: a box per segment, caps at
// the ends, a disc, triangle or miter quadrilateral at each corner.
Distance ideal_stroke(const std::vector<P>& points, bool closed, const TavikStroke& stroke) {
    const double h = stroke.width / 2;
    // The count is unsigned, so an open polyline needs at least one point to keep n - 1 from
    // wrapping. The table passes two or four points.
    const size_t n = points.size(), segments = closed ? n : n - 1;
    std::vector<Distance> parts;
    for (size_t i = 0; i < segments; ++i) {
        const P a = points[i], b = points[(i + 1) % n];
        // With a = (0, 0), b = (10, 0) and h = 1, d is (1, 0) and the normal (0, 1), so the box
        // built below spans y from -1 to 1.
        const P d = unit(sub(b, a)), normal = {-d.y * h, d.x * h};
        const bool square = !closed && stroke.cap == TavikLineCap::square;
        // A square cap lengthens the box by half the width, at the start of the first segment and
        // the end of the last. A single segment passes both tests and grows at both ends.
        const P s = square && i == 0 ? sub(a, scale(d, h)) : a;
        const P e = square && i == segments - 1 ? add(b, scale(d, h)) : b;
        parts.push_back(convex({add(s, normal), add(e, normal), sub(e, normal), sub(s, normal)}));
    }
    // Half of each disc lies over the segment's box. The overlap does no harm, because the union
    // takes the smallest distance and counts nothing twice.
    if (!closed && stroke.cap == TavikLineCap::round) {
        parts.push_back(tavik_test::disc(points.front(), h));
        parts.push_back(tavik_test::disc(points.back(), h));
    }
    // Every point of a closed stroke is a corner, while an open one leaves out its two ends. For a
    // two-point line the range is empty, so no join is built.
    for (size_t i = closed ? 0 : 1; i < (closed ? n : n - 1); ++i) {
        const P p = points[i];
        if (stroke.join == TavikLineJoin::round) {
            parts.push_back(tavik_test::disc(p, h));
            continue;
        }
        // Adding n before subtracting 1 keeps the unsigned index from wrapping at i = 0, where a
        // closed stroke's previous point is the last one.
        const P d1 = unit(sub(p, points[(i + n - 1) % n])), d2 = unit(sub(points[(i + 1) % n], p));
        // The sign of this cross product tells which way the path bends. The gap to fill is on the
        // outside of the bend; on the inside the two boxes already overlap. For d1 = (1, 0) and d2
        // = (0, 1) turn is 1 and side -1, which gives n1 = (0, -h) and n2 = (h, 0), the two outer
        // box corners seen from p.
        const double turn = d1.x * d2.y - d1.y * d2.x;
        const double side = turn > 0 ? -1 : 1;
        const P n1 = {-d1.y * h * side, d1.x * h * side}, n2 = {-d2.y * h * side, d2.x * h * side};
        // theta, the angle between the segments: the miter's tip lies h / sin(theta / 2) out.
        const double theta = std::numbers::pi - std::acos(std::clamp(d1.x * d2.x + d1.y * d2.y, -1.0, 1.0));
        // The tip's distance in half widths: about 1.414 for a right angle. A limit of 4 is passed
        // once theta falls below about 29 degrees, and a full reversal gives infinity, so both of
        // these end as bevels.
        const double reach = 1 / std::sin(theta / 2);
        if (stroke.join == TavikLineJoin::miter && reach <= stroke.miter_limit) {
            // Both normals have length h, so their sum points along the bisector. It would vanish
            // only for a full reversal, which the limit has already sent to the other branch.
            const P bisector = unit(add(n1, n2));
            parts.push_back(convex({p, add(p, n1), add(p, scale(bisector, h * reach)), add(p, n2)}));
        } else {
            // The bevel triangle also serves a miter join whose reach is over the limit.
            parts.push_back(convex({p, add(p, n1), add(p, n2)}));
        }
    }
    return tavik_test::united(std::move(parts));
}

// The offset is added after the conversion to float, so at offset zero points that began as floats
// reach the library unchanged.
std::vector<TavikPoint> shifted(const std::vector<P>& points, float dx, float dy) {
    std::vector<TavikPoint> out;
    for (const P& p : points) out.push_back({float(p.x) + dx, float(p.y) + dy});
    return out;
}

// Points are floats in the library's interface: the ideal shapes use the
// same float values.
P random_point(std::mt19937& random, double lo, double hi) {
    std::uniform_real_distribution<float> u(static_cast<float>(lo), static_cast<float>(hi));
    // A braced list is evaluated from left to right, so x is drawn before y and the sequence of
    // numbers is well defined.
    return {u(random), u(random)};
}

// The fixed seed makes every call return the same shapes, so a failing name can be found again.
// All cases share one generator: a new draw in the middle changes each random shape after it.
// Coordinates are chosen for a 40 x 40 image.
std::vector<ShapeCase> shape_table() {
    std::mt19937 random(2027);
    std::uniform_real_distribution<float> u(0, 1);
    std::vector<ShapeCase> cases;
    for (int i = 0; i < 6; ++i) {  // polygons of 3 to 7 points, often crossing themselves
        std::vector<P> points;
        // The six rounds give 3, 4, 5, 6, 7 and again 3 points.
        for (int k = 0; k < 3 + i % 5; ++k) points.push_back(random_point(random, 2, 38));
        for (TavikFillRule rule : {TavikFillRule::non_zero, TavikFillRule::even_odd}) {
            // The lambda holds copies of the points and the rule, because it is called long after
            // these loop variables are gone.
            cases.push_back({"polygon " + std::to_string(i) + (rule == TavikFillRule::non_zero ? " non-zero" : " even-odd"),
                             [points, rule](Image& image, float dx, float dy) {
                                 const auto p = shifted(points, dx, dy);
                                 image.draw_smooth_polygon(p.data(), uint32_t(p.size()), &white, 1, rule);
                             },
                             tavik_test::polygon({points}, rule)});
        }
    }
    for (int i = 0; i < 3; ++i) {  // a box around a smaller polygon, wound the same way or not
        const std::vector<P> box = {{3.3, 4.1}, {36.6, 3.2}, {35.9, 37.4}, {4.2, 35.5}};
        std::vector<P> inner;
        // The range 8 to 32 keeps the inner contour wholly within the box, so its winding adds to
        // the box's or cancels it and the two rules can differ.
        for (int k = 0; k < 4; ++k) inner.push_back(random_point(random, 8, 32));
        for (TavikFillRule rule : {TavikFillRule::non_zero, TavikFillRule::even_odd}) {
            cases.push_back({"two contours " + std::to_string(i) + (rule == TavikFillRule::non_zero ? " non-zero" : " even-odd"),
                             [box, inner, rule](Image& image, float dx, float dy) {
                                 auto p = shifted(box, dx, dy);
                                 const auto q = shifted(inner, dx, dy);
                                 // Both contours go into one array, and the sizes that follow tell
                                 // the library where the first ends and the second begins.
                                 p.insert(p.end(), q.begin(), q.end());
                                 const uint32_t sizes[] = {4, 4};
                                 image.draw_smooth_polygon(p.data(), sizes, 2, &white, 1, rule);
                             },
                             tavik_test::polygon({box, inner}, rule)});
        }
    }
    for (float width : {0.4f, 1.0f, 2.5f, 7.0f}) {  // lines with every cap
        for (TavikLineCap cap : {TavikLineCap::butt, TavikLineCap::round, TavikLineCap::square}) {
            // Both ends stay 5 pixels from the image's border, more than the 3.5 by which the
            // widest line reaches sideways.
            const P a = random_point(random, 5, 35), b = random_point(random, 5, 35);
            const TavikStroke stroke{width, cap};
            cases.push_back({std::string("line ") + cap_name(cap) + " width " + std::to_string(width),
                             [a, b, stroke](Image& image, float dx, float dy) {
                                 image.draw_smooth_line(float(a.x) + dx, float(a.y) + dy, float(b.x) + dx,
                                                        float(b.y) + dy, &white, 1, stroke);
                             },
                             ideal_stroke({a, b}, false, stroke)});
        }
    }
    for (TavikLineJoin join : {TavikLineJoin::miter, TavikLineJoin::round, TavikLineJoin::bevel}) {
        for (int i = 0; i < 3; ++i) {  // polylines with every join, open and closed
            std::vector<P> points;
            for (int k = 0; k < 4; ++k) points.push_back(random_point(random, 6, 34));
            // The index varies several things at once: widths 1, 3.5 and 6, the cap, and miter
            // limits 4, 4 and 10.
            const TavikStroke stroke{1.0f + 2.5f * float(i), TavikLineCap(i), join, i == 2 ? 10.0f : 4.0f};
            // The middle case is closed, so its ideal shape has no caps, although the cap still
            // appears in its name.
            const bool closed = i == 1;
            cases.push_back({std::string("polyline ") + join_name(join) + " " + cap_name(stroke.cap) +
                                 (closed ? " closed" : " open"),
                             [points, stroke, closed](Image& image, float dx, float dy) {
                                 const auto p = shifted(points, dx, dy);
                                 image.draw_smooth_polyline(p.data(), uint32_t(p.size()), &white, 1, stroke, closed);
                             },
                             ideal_stroke(points, closed, stroke)});
        }
    }
    for (int i = 0; i < 4; ++i) {  // circles and rotated ellipses, filled and outlined
        const P c = random_point(random, 14, 26);
        // Radii run from 0.6 to 12.6 and the width below from 0.5 to 3.5. With a centre between 14
        // and 26, the largest outline reaches 14.35 from it and may cross the image's border by
        // 0.35 pixels.
        const float r1 = 0.6f + 12 * u(random), r2 = 0.6f + 12 * u(random), angle = 3 * u(random);
        const float width = 0.5f + 3 * u(random);
        cases.push_back({"circle " + std::to_string(i),
                         [=](Image& image, float dx, float dy) {
                             image.draw_smooth_circle(float(c.x) + dx, float(c.y) + dy, r1, &white);
                         },
                         tavik_test::disc(c, r1)});
        // The outline is centred on the circle, half its width on either side. Once half the width
        // reaches the radius there is no hole: radius 0.6 with width 3 is a full disc of radius
        // 2.1.
        cases.push_back({"circle outline " + std::to_string(i),
                         [=](Image& image, float dx, float dy) {
                             image.draw_smooth_circle_outline(float(c.x) + dx, float(c.y) + dy, r1, width, &white);
                         },
                         r1 > width / 2 ? tavik_test::minus(tavik_test::disc(c, r1 + width / 2),
                                                            tavik_test::disc(c, r1 - width / 2))
                                        : tavik_test::disc(c, r1 + width / 2)});
        cases.push_back({"ellipse " + std::to_string(i),
                         [=](Image& image, float dx, float dy) {
                             image.draw_smooth_ellipse(float(c.x) + dx, float(c.y) + dy, r1, r2, angle, &white);
                         },
                         tavik_test::ellipse(c, r1, r2, angle)});
        // The outline lies between two ellipses whose radii differ from the given ones by half the
        // width: radii 10 and 4 with width 2 give 11 x 5 outside and 9 x 3 inside. Both inner
        // radii must stay positive, or the outer ellipse is taken as filled.
        const Distance outer = tavik_test::ellipse(c, r1 + width / 2, r2 + width / 2, angle);
        cases.push_back(
            {"ellipse outline " + std::to_string(i),
             [=](Image& image, float dx, float dy) {
                 image.draw_smooth_ellipse_outline(float(c.x) + dx, float(c.y) + dy, r1, r2, angle, width, &white);
             },
             r1 > width / 2 && r2 > width / 2
                 ? tavik_test::minus(outer, tavik_test::ellipse(c, r1 - width / 2, r2 - width / 2, angle))
                 : outer});
    }
    for (int i = 0; i < 3; ++i) {  // rounded rectangles, filled and outlined
        // The ranges keep the corners in order and at least 7 apart on both axes. Half a side is
        // thus at least 3.5, more than the largest half width of 1.85, so the inner box of the
        // outline never turns inside out.
        const P a = random_point(random, 3, 15), b = random_point(random, 22, 37);
        // A radius beyond half the shorter side is drawn as that half.
        const float half_side = float(std::min(b.x - a.x, b.y - a.y) / 2);
        // Case 0 takes the largest radius that fits as its ideal, while its filled drawing is
        // given 1e9, which tests that the library limits the radius.
        const float r = i == 0 ? half_side : std::min(half_side, 14 * u(random));
        const float width = 0.7f + 3 * u(random);
        cases.push_back({"rounded rectangle " + std::to_string(i),
                         [=](Image& image, float dx, float dy) {
                             image.draw_smooth_rounded_rectangle(float(a.x) + dx, float(a.y) + dy, float(b.x) + dx,
                                                                 float(b.y) + dy, i == 0 ? 1e9f : r, &white);
                         },
                         tavik_test::rounded_box(a.x, a.y, b.x, b.y, r)});
        // The outer box and its radius grow by h, and the inner ones shrink by it. A radius
        // smaller than h gives square inner corners: r = 1 and h = 1.5 make radii 2.5 and 0.
        const double h = width / 2.0;
        cases.push_back({"rounded rectangle outline " + std::to_string(i),
                         [=](Image& image, float dx, float dy) {
                             image.draw_smooth_rounded_rectangle_outline(float(a.x) + dx, float(a.y) + dy,
                                                                         float(b.x) + dx, float(b.y) + dy, r, width,
                                                                         &white);
                         },
                         tavik_test::minus(tavik_test::rounded_box(a.x - h, a.y - h, b.x + h, b.y + h, r + h),
                                           tavik_test::rounded_box(a.x + h, a.y + h, b.x - h, b.y - h,
                                                                   std::max(r - h, 0.0)))});
    }
    return cases;
}

// A smaller size with negative offsets shows one window of the shape, as the clipping test uses
// it.
Image coverage_of(const ShapeCase& shape, uint32_t size = 40, float dx = 0, float dy = 0) {
    Image image(size, size, 1, 1, 0);
    shape.draw(image, dx, dy);
    return image;
}

TEST(SmoothShapes, CoverageIsTheIdealAreaWithinTwoLevels) {
    double worst_of_all = 0;
    for (const ShapeCase& shape : shape_table()) {
        SCOPED_TRACE(shape.name);
        const Image image = coverage_of(shape);
        double worst = 0, covered = 0;
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 40; ++x) {
                // The ideal is not rounded to a whole level, so the rounding of the drawn byte
                // counts as part of the error allowed below.
                const double ideal = 255 * tavik_test::ideal_coverage(shape.ideal, x, y);
                worst = std::max(worst, std::fabs(image.data[y * 40 + x] - ideal));
                covered += ideal;
            }
        }
        EXPECT_LE(worst, 2.0);
        // Without this check a case whose ideal shape missed the image would pass by drawing
        // nothing.
        EXPECT_GT(covered, 0.0);  // the case draws something
        worst_of_all = std::max(worst_of_all, worst);
    }
    std::printf("largest coverage error over the table: %.3f / 255\n", worst_of_all);
}

TEST(SmoothShapes, ShapesSharingAnEdgeCoverItExactlyOnce) {
    std::mt19937 random(34);
    for (int i = 0; i < 24; ++i) {
        // A convex quadrilateral cut along a diagonal into two triangles.
        std::vector<P> quad;
        for (int k = 0; k < 4; ++k) {
            // Each corner stays within its own quarter turn, so the four follow each other around
            // (20, 20). The radius of at most 19 keeps them inside the image.
            const double angle = std::numbers::pi / 2 * (k + std::uniform_real_distribution<>(0.1, 0.9)(random));
            const double radius = std::uniform_real_distribution<>(8, 19)(random);
            quad.push_back({float(20 + radius * std::cos(angle)), float(20 + radius * std::sin(angle))});
        }
        const auto q = shifted(quad, 0, 0);
        // The cut from q[2] to q[0] closes the first triangle and, run the other way, the second.
        // Both use the very same float points, so any gap or overlap comes from the rasterizer.
        const TavikPoint first[] = {q[0], q[1], q[2]}, second[] = {q[2], q[3], q[0]};
        Image a(40, 40, 1, 1, 0), b(40, 40, 1, 1, 0), whole(40, 40, 1, 1, 0);
        a.draw_smooth_polygon(first, 3, &white);
        b.draw_smooth_polygon(second, 3, &white);
        whole.draw_smooth_polygon(q.data(), 4, &white);
        const Distance inside = convex(quad);
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 40; ++x) {
                // The bytes are added as int, so an overlap shows as a sum above 255 and does not
                // wrap.
                const int sum = a.data[y * 40 + x] + b.data[y * 40 + x];
                // A centre this deep means the whole pixel lies inside the outline, so the two
                // parts must add up exactly even where the cut crosses it, such as 100 and 155.
                if (inside(x + 0.5, y + 0.5) <= -std::sqrt(0.5)) {
                    ASSERT_EQ(sum, 255) << "case " << i << " pixel " << x << "," << y;  // no seam, no overlap
                } else {
                    // On the outer border three separately rounded results are compared, hence the
                    // tolerance of one level.
                    ASSERT_NEAR(sum, whole.data[y * 40 + x], 1) << "case " << i << " pixel " << x << "," << y;
                }
            }
        }
    }
}

TEST(SmoothShapes, ClippingOnEverySideKeepsTheRestExact) {
    const auto table = shape_table();
    // Every third case is enough here, since each one is drawn nine more times.
    for (size_t i = 0; i < table.size(); i += 3) {
        SCOPED_TRACE(table[i].name);
        const Image full = coverage_of(table[i]);
        // Windows start at 0, 10 and 20 on both axes, so they overlap and the last ends at the
        // border of the full image.
        for (int wy = 0; wy <= 20; wy += 10) {
            for (int wx = 0; wx <= 20; wx += 10) {
                // A 20 x 20 window of the full image, drawn on its own.
                const Image window = coverage_of(table[i], 20, float(-wx), float(-wy));
                for (int y = 0; y < 20; ++y) {
                    for (int x = 0; x < 20; ++x) {
                        // The window's pixel is looked up at its place in the full image: x = 3, y
                        // = 4 in the window at 10, 20 is element 24 * 40 + 13 = 973. One level is
                        // allowed, as the shifted float coordinates may round differently.
                        ASSERT_NEAR(window.data[y * 20 + x], full.data[(y + wy) * 40 + x + wx], 1)
                            << "window " << wx << "," << wy << " pixel " << x << "," << y;
                    }
                }
            }
        }
    }
}

// Each element moves from the old value toward the colour by coverage x
// opacity: checked on every pixel type and 1 to 4 channels.
template <typename T>
void check_blending(uint32_t channels) {
    SCOPED_TRACE(Tavik<T>::type_name() + std::string(", channels ") + std::to_string(channels));
    // The weights are measured by drawing the same ellipse in white, so this test checks the
    // blending alone and not the geometry.
    Image coverage(30, 30, 1, 1, 0);
    coverage.draw_smooth_ellipse(14.2f, 15.7f, 11, 6, 0.7f, &white);
    // The colours lie on both sides of the old value 100, so the blend has to work downward as
    // well as upward.
    const T color[] = {T(10), T(200), T(33), T(250)};
    const T old = T(100);
    Tavik<T> image(30, 30, 2, channels);
    for (uint64_t i = 0; i < image.size(); ++i) image.data[i] = old;
    image.draw_smooth_ellipse(14.2f, 15.7f, 11, 6, 0.7f, color, 0.6f);
    for (uint32_t k = 0; k < channels; ++k) {
        for (uint32_t i = 0; i < 900; ++i) {
            // At full coverage the weight is 0.6: the first channel goes from 100 to 46 and the
            // second to 160.
            const double weight = coverage.data[i] / 255.0 * 0.6;
            const double expected = double(old) + (double(color[k]) - double(old)) * weight;
            // Channels are stored one after another, each with two slices of 900 elements. Channel
            // 2, element 5 of slice 0 is therefore at 3605.
            const T got = image.data[uint64_t(k) * 1800 + i];
            // Integer types must hold the nearest whole number, with a little room for ties. The
            // narrow bound for floating types also requires their coverage to come in the same
            // steps of 1/255.
            ASSERT_NEAR(double(got), expected, std::is_floating_point_v<T> ? 1e-3 : 0.5 + 1e-6) << "element " << i;
            ASSERT_EQ(image.data[uint64_t(k) * 1800 + 900 + i], old) << "slice 1 is left alone";
        }
    }
}

TEST(SmoothShapes, BlendsColourByCoverageAndOpacityOnEveryTypeAndChannelCount) {
    for (uint32_t channels = 1; channels <= 4; ++channels) {
        check_blending<unsigned char>(channels);
        check_blending<int>(channels);
        check_blending<float>(channels);
        check_blending<double>(channels);
    }
    // Opacity 1 writes the colour where the shape covers a pixel wholly;
    // opacity 0 or below changes nothing.
    Image image(20, 20, 1, 1, 7);
    const unsigned char grey = 90;
    image.draw_smooth_rounded_rectangle(2, 2, 18, 18, 3, &grey, 0);
    image.draw_smooth_rounded_rectangle(2, 2, 18, 18, 3, &grey, -1);
    EXPECT_EQ(image.data[10 * 20 + 10], 7);
    // An opacity above 1 has to act as 1: unlimited, 7 + 83 * 5 would be 422 and not the colour's
    // 90.
    image.draw_smooth_rounded_rectangle(2, 2, 18, 18, 3, &grey, 5);
    EXPECT_EQ(image.data[10 * 20 + 10], 90);
    EXPECT_EQ(image.data[0], 7);
}

TEST(SmoothShapes, FillRulesTellHolesApart) {
    // Two squares wound the same way: the inner one is a hole only under even-odd.
    const TavikPoint points[] = {{2, 2}, {18, 2}, {18, 18}, {2, 18}, {6, 6}, {14, 6}, {14, 14}, {6, 14}};
    const uint32_t sizes[] = {4, 4};
    Image non_zero(20, 20, 1, 1, 0), even_odd(20, 20, 1, 1, 0);
    non_zero.draw_smooth_polygon(points, sizes, 2, &white, 1, TavikFillRule::non_zero);
    even_odd.draw_smooth_polygon(points, sizes, 2, &white, 1, TavikFillRule::even_odd);
    // The pixel at (10, 10) lies in both squares and has winding number 2: not zero, so filled,
    // but even, so a hole under the other rule.
    EXPECT_EQ(non_zero.data[10 * 20 + 10], 255);
    EXPECT_EQ(even_odd.data[10 * 20 + 10], 0);
    // Between the squares the winding number is 1, which even-odd fills.
    EXPECT_EQ(even_odd.data[3 * 20 + 3], 255);
    EXPECT_EQ(non_zero.data[1 * 20 + 1], 0);
}

TEST(SmoothShapes, NullColourOrPointsAreArgumentErrors) {
    Image image(8, 8, 1, 1, 0);
    // The expected text names the pixel type and the method called, so both are part of what is
    // tested.
    EXPECT_TAVIK_THROW(image.draw_smooth_circle(4, 4, 2, nullptr), TavikArgumentException,
                       "Tavik<unsigned char>::draw_smooth_circle() : Specified color is (null).");
    EXPECT_TAVIK_THROW(image.draw_smooth_polyline(nullptr, 3, &white), TavikArgumentException,
                       "Tavik<unsigned char>::draw_smooth_polyline() : Specified points are (null).");
    // The image is empty here and the call still throws, so the colour must be checked before an
    // empty image is passed over.
    EXPECT_TAVIK_THROW(Tavik<float>().draw_smooth_line(0, 0, 1, 1, nullptr), TavikArgumentException,
                       "Tavik<float>::draw_smooth_line() : Specified color is (null).");
    // Nothing to draw is no error: an empty image, no points, zero sizes.
    Image().draw_smooth_circle(4, 4, 2, &white);
    // Null points are accepted when the count is zero; with a count of 3 they are an error above.
    image.draw_smooth_polygon(nullptr, 0, &white);
    image.draw_smooth_circle(4, 4, 0, &white).draw_smooth_line(1, 1, 5, 5, &white, 1, TavikStroke{0});
    image.draw_smooth_line(3, 3, 3, 3, &white);  // a butt-capped point
    // This holds for the calls that threw as well: they must leave the image unchanged.
    for (uint32_t i = 0; i < 64; ++i) ASSERT_EQ(image.data[i], 0);
}

TEST(SmoothShapes, HostileCoordinatesDrawSoundlyOrNotAtAll) {
    Image image(64, 48, 1, 3, 0);
    const unsigned char color[] = {1, 2, 3};
    // NaN and infinite coordinates have no area: nothing is drawn.
    image.draw_smooth_circle(NAN, 10, 5, color).draw_smooth_line(0, 0, INFINITY, 5, color, 1, TavikStroke{3});
    image.draw_smooth_ellipse(10, 10, INFINITY, 4, 0, color);
    const TavikPoint bad[] = {{0, 0}, {NAN, 10}, {10, 10}};
    image.draw_smooth_polygon(bad, 3, color);
    // The loop runs over all three channels. It has to come before the large circle, which fills
    // the image.
    for (uint64_t i = 0; i < image.size(); ++i) ASSERT_EQ(image.data[i], 0);
    // A circle far larger than the image covers all of it; one wholly outside nothing.
    image.draw_smooth_circle(32, 24, 1e7f, color);
    // Each channel has 64 * 48 = 3072 elements, so the division gives the channel: element 3072
    // belongs to channel 1 and must be 2.
    for (uint64_t i = 0; i < image.size(); ++i) ASSERT_EQ(image.data[i], color[i / (64 * 48)]);
    Image other(64, 48, 1, 1, 0);
    // The first circle's right edge is at x = -1, just outside the image; whole numbers of this
    // size are still exact in a float. The second begins at y = 2e7, far below it.
    other.draw_smooth_circle(-1e7f, 24, 1e7f - 1, &white).draw_smooth_circle(32, 3e7f, 1e7f, &white);
    // With width 4 this line covers y from -7 to -3, wholly above the image.
    other.draw_smooth_line(-1e30f, -5, 1e30f, -5, &white, 1, TavikStroke{4});
    for (uint64_t i = 0; i < other.size(); ++i) ASSERT_EQ(other.data[i], 0);
    // A line across the whole float range through the image covers its row band.
    other.draw_smooth_line(-1e30f, 10, 1e30f, 10, &white, 1, TavikStroke{2});
    // Width 2 around y = 10 spans 9 to 11, so rows 9 and 10 are full and row 11, which starts at
    // the edge, stays empty. The columns checked are 30, the last and the first.
    EXPECT_EQ(other.data[9 * 64 + 30], 255);
    EXPECT_EQ(other.data[10 * 64 + 63], 255);
    EXPECT_EQ(other.data[11 * 64 + 0], 0);
}

}  // namespace
