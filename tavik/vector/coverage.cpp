// The exact-area rasterizer. Each pixel row is cut into bands whose edges
// neither start, end nor cross inside them; within such a band the edges keep
// their left-to-right order, so the winding between two neighbours is fixed
// and the filled region is a set of trapezoids. Only the edges where the fill
// rule switches between filled and empty are kept, each as the left (+1) or
// right (-1) side of a trapezoid, and their exact areas are accumulated per
// pixel: the area to the right of the edge inside its own pixels, and the
// full band height as "cover" for every pixel further right.
#include "tavik/vector/coverage_p.h"

#include <algorithm>
#include <cmath>

namespace tavik_library::detail {

void CoverageRasterizer::add_edge(double x0, double y0, double x1, double y1) {
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) {
        invalid_ = true;
        return;
    }
    if (y0 == y1) return;  // a horizontal edge encloses no area
    int winding = 1;
    if (y0 > y1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
        winding = -1;
    }
    edges_.push_back({x0, y0, x1, y1, (x1 - x0) / (y1 - y0), winding});
}

void CoverageRasterizer::add_contour(const TavikPoint* points, size_t count) {
    if (count < 3) return;
    for (size_t i = 0; i < count; ++i) {
        const TavikPoint& a = points[i];
        const TavikPoint& b = points[(i + 1) % count];
        add_edge(a.x, a.y, b.x, b.y);
    }
}

void CoverageRasterizer::add_contour(const std::vector<TavikPoint>& points) {
    add_contour(points.data(), points.size());
}

void CoverageRasterizer::add_contour(const Contour& points) {
    if (points.size() < 3) return;
    for (size_t i = 0; i < points.size(); ++i) {
        const Vec2& a = points[i];
        const Vec2& b = points[(i + 1) % points.size()];
        add_edge(a.x, a.y, b.x, b.y);
    }
}

namespace {

// Area accumulation over the columns [first, first + n) of one row.
class RowAccumulator {
public:
    RowAccumulator(int64_t first, int64_t n) : first_(first), n_(n), area_(size_t(n)), cover_(size_t(n)) {}

    // A piece of a trapezoid side, from x = xa to x = xb over a band of
    // height dy, with sign +1 (left side) or -1 (right side).
    void add(double xa, double xb, double dy, double sign) {
        double lo = std::min(xa, xb), hi = std::max(xa, xb);
        const double left = double(first_), right = double(first_ + n_);
        if (hi <= left) {  // wholly left of the columns: cover for all of them
            left_cover_ += sign * dy;
            return;
        }
        if (lo >= right) return;
        const double span = hi - lo;
        if (span <= 0) {
            put(int64_t(std::floor(lo)) - first_, lo, lo, dy, sign);
            return;
        }
        const double rate = dy / span;  // band height per unit of x
        double x = lo;
        if (x < left) {
            left_cover_ += sign * rate * (left - lo);
            x = left;
        }
        for (int64_t c = int64_t(std::floor(x)) - first_; x < hi && c < n_; ++c) {
            const double x_end = std::min(hi, double(first_ + c + 1));
            put(c, x, x_end, rate * (x_end - x), sign);
            x = x_end;
        }
    }

    // Hands the row's coverage to the sink and clears it for the next row.
    void emit(int64_t y, std::vector<uint8_t>& buffer, const CoverageRasterizer::RowSink& sink) {
        // Left of the first column touched the coverage is what the sides
        // left of the image carry in, right of the last one what all of
        // them carry: either may fill whole runs of the row.
        constexpr double nothing = 1e-12;
        const bool filled_from_left = std::fabs(left_cover_) > nothing;
        if (touched_first_ > touched_last_) {
            if (!filled_from_left) return;
            touched_first_ = n_;
            touched_last_ = n_ - 1;
        }
        const int64_t begin = filled_from_left ? 0 : touched_first_;
        buffer.resize(size_t(n_ - begin));
        double cover = left_cover_;  // no column before `begin` carries any
        for (int64_t c = begin; c <= touched_last_; ++c) {
            const double coverage = std::min(std::max(cover + area_[size_t(c)], 0.0), 1.0);
            buffer[size_t(c - begin)] = uint8_t(coverage * 255 + 0.5);
            cover += cover_[size_t(c)];
        }
        int64_t end = touched_last_ + 1;
        if (std::fabs(cover) > nothing) {  // filled on past the last side in the image
            const uint8_t rest = uint8_t(std::min(std::max(cover, 0.0), 1.0) * 255 + 0.5);
            std::fill(buffer.begin() + std::ptrdiff_t(end - begin), buffer.end(), rest);
            end = n_;
        }
        sink(y, first_ + begin, buffer.data(), end - begin);
        std::fill(area_.begin() + std::ptrdiff_t(touched_first_), area_.begin() + std::ptrdiff_t(touched_last_ + 1), 0.0);
        std::fill(cover_.begin() + std::ptrdiff_t(touched_first_), cover_.begin() + std::ptrdiff_t(touched_last_ + 1), 0.0);
        touched_first_ = n_;
        touched_last_ = -1;
        left_cover_ = 0;
    }

private:
    // The part of a side inside column c, from x_begin to x_end, band height dy.
    void put(int64_t c, double x_begin, double x_end, double dy, double sign) {
        c = std::clamp<int64_t>(c, 0, n_ - 1);
        area_[size_t(c)] += sign * dy * (double(first_ + c + 1) - (x_begin + x_end) / 2);
        cover_[size_t(c)] += sign * dy;
        touched_first_ = std::min(touched_first_, c);
        touched_last_ = std::max(touched_last_, c);
    }

    int64_t first_, n_;
    std::vector<double> area_;   // area right of the sides, inside the column
    std::vector<double> cover_;  // band height carried to the columns further right
    double left_cover_ = 0;
    int64_t touched_first_ = n_, touched_last_ = -1;
};

// A pixel row or coordinate, kept within the range of int64_t.
int64_t clamped_floor(double v, int64_t lo, int64_t hi) {
    if (!(v > double(lo))) return lo;
    if (v >= double(hi)) return hi;
    return std::clamp<int64_t>(int64_t(std::floor(v)), lo, hi);
}

struct Crossing {
    double xa, xb;  // x at the top and bottom of the band
    size_t edge;
};

}  // namespace

void CoverageRasterizer::render(TavikFillRule rule, int64_t width, int64_t height, const RowSink& sink) const {
    if (invalid_ || edges_.empty() || width <= 0 || height <= 0) return;
    std::vector<Edge> edges = edges_;
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });
    double min_x = edges[0].x0, max_x = min_x, max_y = edges[0].y1;
    for (const Edge& e : edges) {
        min_x = std::min({min_x, e.x0, e.x1});
        max_x = std::max({max_x, e.x0, e.x1});
        max_y = std::max(max_y, e.y1);
    }
    const int64_t first_column = clamped_floor(min_x, 0, width);
    const int64_t end_column = std::min(clamped_floor(max_x, 0, width) + 1, width);
    if (first_column >= end_column || max_x <= 0) return;
    const int64_t end_row = std::min(clamped_floor(max_y, 0, height) + 1, height);

    const auto filled = [rule](int winding) {
        return rule == TavikFillRule::non_zero ? winding != 0 : (winding & 1) != 0;
    };
    RowAccumulator row(first_column, end_column - first_column);
    std::vector<uint8_t> buffer;
    std::vector<size_t> active;
    std::vector<double> events, crossings;
    std::vector<Crossing> order, by_bottom;
    size_t next = 0;
    int64_t y = clamped_floor(edges[0].y0, 0, height);
    while (y < end_row) {
        const double top = double(y), bottom = double(y + 1);
        while (next < edges.size() && edges[next].y0 < bottom) active.push_back(next++);
        std::erase_if(active, [&](size_t i) { return edges[i].y1 <= top; });
        if (active.empty()) {
            if (next == edges.size()) break;
            y = std::max(y + 1, clamped_floor(edges[next].y0, 0, height));
            continue;
        }
        // Bands between the ends of edges inside the row.
        events.assign({top, bottom});
        for (size_t i : active) {
            if (edges[i].y0 > top) events.push_back(edges[i].y0);
            if (edges[i].y1 < bottom) events.push_back(edges[i].y1);
        }
        std::sort(events.begin(), events.end());
        events.erase(std::unique(events.begin(), events.end()), events.end());
        for (size_t b = 0; b + 1 < events.size(); ++b) {
            const double band_top = events[b], band_bottom = events[b + 1];
            order.clear();
            for (size_t i : active) {
                const Edge& e = edges[i];
                if (e.y0 < band_bottom && e.y1 > band_top) order.push_back({e.x_at(band_top), e.x_at(band_bottom), i});
            }
            // A band holds few edges, mostly in the order of the row above:
            // insertion sorts are the fastest here.
            const auto before = [](const Crossing& a, const Crossing& b) {
                return a.xa < b.xa || (a.xa == b.xa && a.xb < b.xb);
            };
            for (size_t i = 1; i < order.size(); ++i) {
                for (size_t j = i; j > 0 && before(order[j], order[j - 1]); --j) std::swap(order[j - 1], order[j]);
            }
            // Sorting again by the x at the bottom meets every pair of edges
            // that crosses inside the band once: there the band is cut again.
            crossings.assign({band_top, band_bottom});
            bool uncrossed = true;
            for (size_t i = 1; i < order.size() && uncrossed; ++i) uncrossed = order[i - 1].xb <= order[i].xb;
            if (!uncrossed) by_bottom = order;
            for (size_t i = 1; !uncrossed && i < by_bottom.size(); ++i) {
                for (size_t j = i; j > 0 && by_bottom[j - 1].xb > by_bottom[j].xb; --j) {
                    const Crossing& p = by_bottom[j - 1];
                    const Crossing& q = by_bottom[j];
                    const double t = (q.xa - p.xa) / ((p.xb - p.xa) - (q.xb - q.xa));
                    crossings.push_back(band_top + std::clamp(t, 0.0, 1.0) * (band_bottom - band_top));
                    std::swap(by_bottom[j - 1], by_bottom[j]);
                }
            }
            const bool crossed = crossings.size() > 2;
            if (crossed) {
                std::sort(crossings.begin(), crossings.end());
                crossings.erase(std::unique(crossings.begin(), crossings.end()), crossings.end());
            }
            for (size_t s = 0; s + 1 < crossings.size(); ++s) {
                const double t0 = crossings[s], t1 = crossings[s + 1];
                if (crossed) {
                    const double middle = (t0 + t1) / 2;
                    // The order changes by a few swaps from one cut to the
                    // next, which an insertion sort makes in linear time.
                    for (Crossing& c : order) c.xa = edges[c.edge].x_at(middle);
                    for (size_t i = 1; i < order.size(); ++i) {
                        for (size_t j = i; j > 0 && order[j - 1].xa > order[j].xa; --j) std::swap(order[j - 1], order[j]);
                    }
                }
                int winding = 0;
                for (const Crossing& c : order) {
                    const Edge& e = edges[c.edge];
                    const bool was_filled = filled(winding);
                    winding += e.winding;
                    if (filled(winding) != was_filled) {
                        row.add(e.x_at(t0), e.x_at(t1), t1 - t0, was_filled ? -1.0 : 1.0);
                    }
                }
            }
        }
        row.emit(y, buffer, sink);
        ++y;
    }
}

}  // namespace tavik_library::detail
