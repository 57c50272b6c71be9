// Resizing of Tavik<T> along all four axes: none, nearest, mosaic, linear,
// grid and cubic interpolation for unsigned char, nearest for double.
// Every mode writes each target row (or block) from the source alone, so a
// large result's rows may be shared among threads (threads/parallel_p.h).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <utility>
#include <vector>

#include "tavik/image/image.h"
#include "tavik/image/pixel_math_p.h"
#include "tavik/image/plain_paths_p.h"
#include "tavik/image/resize_area_p.h"
#include "tavik/image/resize_cubic_p.h"
#include "tavik/image/resize_linear_p.h"
#include "tavik/image/vector_clones_p.h"
#include "tavik/threads/parallel_p.h"

namespace tavik_library {

namespace detail {

namespace {

// Scale of linear and cubic sampling along one axis: corner-aligned with a
// negative border condition, size ratio otherwise; double, stored as float.
// A single target sample with corner alignment sits at position 0.
float linear_scale(uint32_t source_extent, uint32_t target_extent, int border) {
    if (border < 0) return target_extent == 1 ? 0.0f : float(double(source_extent - 1) / double(target_extent - 1));
    return float(double(source_extent) / double(target_extent));
}

}  // namespace

LinearAxis::LinearAxis(uint32_t source, uint32_t target, int border)
    : source_extent(source), index(target, 0), fraction(target, 0.0f), weight(target, 0) {
    if (source == 1) return;  // every sample repeats the single one
    const float scale = linear_scale(source, target, border);
    float p = 0;
    for (uint32_t i = 0; i < target; ++i, p = p + scale) {
        // Accumulated rounding can carry a position past the last sample;
        // index `source` then stands for "beyond the end".
        if (!(p < float(source))) {
            index[i] = source;
            continue;
        }
        const uint32_t k = uint32_t(p);
        const float t = p - float(k);
        index[i] = k;
        fraction[i] = t;
        const double scaled = std::ldexp(double(t), fraction_bits);
        weight[i] = scaled == std::floor(scaled) ? int32_t(scaled) : -1;
    }
}

// The exact integer form of the linear blend, element by element.
TAVIK_VECTOR_CLONES void interpolate_in_int32(
    unsigned char* __restrict out, const unsigned char* __restrict a, const unsigned char* __restrict b, size_t n,
    int32_t weight) {
    for (size_t j = 0; j < n; ++j) {
        out[j] = static_cast<unsigned char>(a[j] + (((b[j] - a[j]) * weight) >> LinearAxis::fraction_bits));
    }
}

}  // namespace detail

namespace {

using detail::LinearAxis;
using detail::PairGroup;
using detail::SourceRow;
using detail::avx2_supported;
using detail::interpolate_in_int32;
using detail::interpolate_in_pairs;
using detail::linear_row_in_groups;
using detail::linear_row_plain;
using detail::pair_groups;

template <typename T>
void gather_row(T* __restrict target, const T* __restrict row, const uint32_t* __restrict xs, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) target[i] = row[xs[i]];
}

// Linear pass along x: every row of `source` into the wider or narrower
// rows of `target`.
void linear_rows(const Tavik<unsigned char>& source, Tavik<unsigned char>& target, const LinearAxis& steps,
                 bool repeat_edge) {
    const uint32_t s = source.width, n = target.width;
    const uint32_t rows = source.height * source.depth * source.channels;
    const bool in_groups = avx2_supported();
    const std::vector<PairGroup> groups = in_groups ? pair_groups(steps) : std::vector<PairGroup>();
    const uint32_t grouped = uint32_t(groups.size()) * 4;
    detail::for_each_range(rows, detail::part_count(rows, target.size()), [&](size_t begin, size_t end) {
        for (size_t r = begin; r < end; ++r) {
            const SourceRow row(source.data + r * s, s, repeat_edge);
            unsigned char* out = target.data + r * n;
            if (in_groups) linear_row_in_groups(out, row, groups, steps);
            linear_row_plain(out, row, steps, grouped, n);
        }
    });
}

void interpolate_block(unsigned char* out, const unsigned char* a, const unsigned char* b, size_t n,
                       const LinearAxis& steps, uint32_t i) {
    // Equal blocks blend to themselves wherever the integer form is exact;
    // in the double form a tiny fraction can round the sum just below them.
    if (steps.weight[i] == 0 || (a == b && steps.weight[i] > 0)) {
        std::memcpy(out, a, n);
    } else if (steps.weight[i] > 0) {
        if (avx2_supported()) {
            interpolate_in_pairs(out, a, b, n, steps.weight[i]);
        } else {
            interpolate_in_int32(out, a, b, n, steps.weight[i]);
        }
    } else {
        for (size_t j = 0; j < n; ++j) out[j] = steps.value(i, a[j], b[j]);
    }
}

// Linear pass along y, z or channel: the lines are contiguous blocks of
// `block` elements, `steps.source_extent` of them per group, `outer` groups.
void linear_blocks(const unsigned char* source, unsigned char* target, size_t block, size_t outer,
                   const LinearAxis& steps, bool repeat_edge) {
    const uint32_t s = steps.source_extent, n = uint32_t(steps.index.size());
    std::vector<unsigned char> zeros;
    if (!repeat_edge) zeros.assign(block, 0);
    // Target block u is block i = u % n of group o = u / n.
    const size_t blocks = outer * n;
    detail::for_each_range(blocks, detail::part_count(blocks, blocks * block), [&](size_t begin, size_t end) {
        for (size_t u = begin; u < end; ++u) {
            const size_t o = u / n;
            const uint32_t i = uint32_t(u % n);
            const unsigned char* group = source + o * s * block;
            const unsigned char* beyond = repeat_edge ? group + (s - 1) * block : zeros.data();
            const uint32_t k = steps.index[i];
            const unsigned char* a = k < s ? group + k * block : beyond;
            const unsigned char* b = k + 1 < s ? group + (k + 1) * block : beyond;
            interpolate_block(target + u * block, a, b, block, steps, i);
        }
    });
}

// A requested dimension: -p is p percent of the current one, truncated.
// Worked in 64 bits so that a large percentage does not wrap to a small size.
uint64_t requested_dimension(int requested, uint32_t current) {
    if (requested >= 0) return uint64_t(requested);
    return uint64_t(-int64_t{requested}) * current / 100;
}

// A dimension no image can hold is refused like any allocation that fails.
uint32_t fitting_dimension(uint64_t dimension) {
    if (dimension > std::numeric_limits<uint32_t>::max()) throw std::bad_alloc();
    return uint32_t(dimension);
}

struct Size {
    uint32_t width, height, depth, channels;
};

template <typename T>
bool has_size(const Tavik<T>& image, const Size& size) {
    return image.width == size.width && image.height == size.height && image.depth == size.depth &&
           image.channels == size.channels;
}

// source x * source extent / target extent, for every target index: the
// nearest sample along one axis, each quotient truncated.
std::vector<uint32_t> nearest_indices(uint32_t source_extent, uint32_t target_extent) {
    std::vector<uint32_t> indices(target_extent);
    for (uint32_t i = 0; i < target_extent; ++i) indices[i] = uint32_t(uint64_t{i} * source_extent / target_extent);
    return indices;
}

template <typename T>
Tavik<T> nearest(const Tavik<T>& source, const Size& size) {
    Tavik<T> result;
    result.assign(size.width, size.height, size.depth, size.channels);
    const std::vector<uint32_t> xs = nearest_indices(source.width, size.width);
    const std::vector<uint32_t> ys = nearest_indices(source.height, size.height);
    const std::vector<uint32_t> zs = nearest_indices(source.depth, size.depth);
    const std::vector<uint32_t> cs = nearest_indices(source.channels, size.channels);
    const size_t rows = size_t{size.height} * size.depth * size.channels;
    const bool copies_rows = !detail::plain_paths_only();
    detail::for_each_range(rows, detail::part_count(rows, result.size()), [&](size_t begin, size_t end) {
        for (size_t r = begin; r < end; ++r) {
            const uint32_t y = uint32_t(r % size.height), z = uint32_t(r / size.height % size.depth),
                           c = uint32_t(r / (size_t{size.height} * size.depth));
            T* const target = result.data + r * size.width;
            // A row that repeats the previous row's source row is a copy of
            // it, where that row is this part's own.
            if (copies_rows && y > 0 && r > begin && ys[y] == ys[y - 1]) {
                std::memcpy(target, target - size.width, sizeof(T) * size.width);
                continue;
            }
            const T* source_row = source.data + source.offset(0, ys[y], zs[z], cs[c]);
            gather_row(target, source_row, xs.data(), size.width);
        }
    });
    return result;
}

// Calls row(r, y, z, c) for every target row r (at y, z, c) of an image of
// `size`, the rows shared among threads for a large one.
template <typename Row>
void for_each_row(const Size& size, const Row& row) {
    const size_t rows = size_t{size.height} * size.depth * size.channels;
    // These rows are copies and fills, some eight times quicker per element
    // than the work a thread's least share is measured in: a thread for
    // less would cost more than it saves.
    const uint64_t elements = uint64_t{rows} * size.width / 8;
    detail::for_each_range(rows, detail::part_count(rows, elements), [&](size_t begin, size_t end) {
        for (size_t r = begin; r < end; ++r) {
            row(r, uint32_t(r % size.height), uint32_t(r / size.height % size.depth),
                uint32_t(r / (size_t{size.height} * size.depth)));
        }
    });
}

// Every source element at its own position, the rest 0.
template <typename T>
Tavik<T> none(const Tavik<T>& source, const Size& size) {
    Tavik<T> result;
    result.assign(size.width, size.height, size.depth, size.channels);
    const uint32_t copied = std::min(source.width, size.width);
    for_each_row(size, [&](size_t r, uint32_t y, uint32_t z, uint32_t c) {
        T* const target = result.data + r * size.width;
        const bool inside = y < source.height && z < source.depth && c < source.channels;
        const uint32_t from_source = inside ? copied : 0;
        if (inside) std::memcpy(target, source.data + source.offset(0, y, z, c), sizeof(T) * from_source);
        std::fill(target + from_source, target + size.width, T(0));
    });
    return result;
}

// The source repeated as tiles from the origin.
template <typename T>
Tavik<T> mosaic(const Tavik<T>& source, const Size& size) {
    Tavik<T> result;
    result.assign(size.width, size.height, size.depth, size.channels);
    for_each_row(size, [&](size_t r, uint32_t y, uint32_t z, uint32_t c) {
        T* const target = result.data + r * size.width;
        const T* row = source.data + source.offset(0, y % source.height, z % source.depth, c % source.channels);
        for (uint32_t x = 0; x < size.width; x += source.width) {
            std::memcpy(target + x, row, sizeof(T) * std::min(source.width, size.width - x));
        }
    });
    return result;
}

// Each source element written to its scaled position; where several land on
// one element the last one written wins. The elements are written channel by
// channel, slice by slice, row by row, so the last of those landing on one
// element is the one of the last channel, slice, row and column that land on
// its own: each target row is written from that one source row, or is 0.
template <typename T>
Tavik<T> grid(const Tavik<T>& source, const Size& size) {
    Tavik<T> result;
    result.assign(size.width, size.height, size.depth, size.channels);
    auto positions = [](uint32_t source_extent, uint32_t target_extent) {
        std::vector<uint32_t> at(source_extent);
        for (uint32_t i = 0; i < source_extent; ++i) at[i] = uint32_t(uint64_t{i} * target_extent / source_extent);
        return at;
    };
    // The last source index landing on each target index, or `absent`.
    static constexpr uint32_t absent = UINT32_MAX;
    auto last_landing = [](const std::vector<uint32_t>& at, uint32_t target_extent) {
        std::vector<uint32_t> last(target_extent, absent);
        for (uint32_t i = 0; i < at.size(); ++i) last[at[i]] = i;
        return last;
    };
    const std::vector<uint32_t> xs = positions(source.width, size.width);
    const std::vector<uint32_t> ys = last_landing(positions(source.height, size.height), size.height);
    const std::vector<uint32_t> zs = last_landing(positions(source.depth, size.depth), size.depth);
    const std::vector<uint32_t> cs = last_landing(positions(source.channels, size.channels), size.channels);
    for_each_row(size, [&](size_t r, uint32_t y, uint32_t z, uint32_t c) {
        T* const row = result.data + r * size.width;
        std::fill(row, row + size.width, T(0));
        if (ys[y] == absent || zs[z] == absent || cs[c] == absent) return;
        const T* const element = source.data + source.offset(0, ys[y], zs[z], cs[c]);
        // Locals, so that the stores of bytes, which may alias anything, do
        // not make each step load the positions and the width again.
        const uint32_t* const at = xs.data();
        const uint32_t width = source.width;
        for (uint32_t x = 0; x < width; ++x) row[at[x]] = element[x];
    });
    return result;
}

// Linear interpolation, one axis at a time (x, y, z, then channel), each
// pass truncating to 8 bits before the next one reads it.
Tavik<unsigned char> linear(const Tavik<unsigned char>& source, const Size& size, int border) {
    const uint32_t targets[4] = {size.width, size.height, size.depth, size.channels};
    Tavik<unsigned char> current;
    const Tavik<unsigned char>* stage = &source;
    for (int axis = 0; axis < 4; ++axis) {
        const uint32_t extents[4] = {stage->width, stage->height, stage->depth, stage->channels};
        if (extents[axis] == targets[axis]) continue;  // nothing to do along this axis
        uint32_t out[4] = {extents[0], extents[1], extents[2], extents[3]};
        out[axis] = targets[axis];
        Tavik<unsigned char> next(out[0], out[1], out[2], out[3]);
        const LinearAxis steps(extents[axis], targets[axis], border);
        if (axis == 0) {
            linear_rows(*stage, next, steps, border != 0);
        } else {
            // Along y, z or channel the interpolated lines are whole blocks:
            // rows, slices or channel volumes, each contiguous.
            size_t block = 1, outer = 1;
            for (int a = 0; a < axis; ++a) block *= extents[a];
            for (int a = axis + 1; a < 4; ++a) outer *= extents[a];
            linear_blocks(stage->data, next.data, block, outer, steps, border != 0);
        }
        current = std::move(next);
        stage = &current;
    }
    return current;
}

// Uniform cubic B-spline weight; arguments rounded to float before the
// truncated powers, the polynomial in double, the result in float.
float cubic_weight(float t) {
    auto p = [](float u) { return u > 0 ? double(u) : 0.0; };
    const double a = p(float(t + 2)), b = p(float(t + 1)), c = p(t), d = p(float(t - 1));
    return float((a * a * a - 4 * (b * b * b) + 6 * (c * c * c) - 4 * (d * d * d)) / 6);
}

// Positions along one axis for the cubic mode: 0, then advancing by the
// scale in single precision.
std::vector<float> cubic_positions(uint32_t source_extent, uint32_t target_extent, int border) {
    const float scale = detail::linear_scale(source_extent, target_extent, border);
    std::vector<float> positions(target_extent);
    float p = 0;
    for (uint32_t i = 0; i < target_extent; ++i, p = p + scale) positions[i] = p;
    return positions;
}

// Sample index on an axis sampled by nearest position; a position pushed past
// the end by rounding drift reads the last sample.
uint32_t nearest_of(float position, uint32_t extent) {
    return position < float(extent) ? std::min(uint32_t(position), extent - 1) : extent - 1;
}

}  // namespace

namespace detail {

// Each value is the sum of its 16 terms (column weight x row weight) x
// sample, row by row and tap by tap in that order, as the rule adds them; a
// tap that reads outside the image has weight 0 and adds +0, which leaves the
// sum as it is. The sum lies within 16 x 255 (weights at most 1), where the
// conversion to a 32-bit integer truncates as low_8_bits does.
void cubic_row_plain(unsigned char* target, const unsigned char* const rows[4], const double row_weights[4],
                     const CubicColumns& columns, uint32_t first, uint32_t end) {
    for (uint32_t x = first; x < end; ++x) {
        double value = 0;
        for (int r = 0; r < 4; ++r) {
            for (int k = 0; k < 4; ++k) value += columns.weight[k][x] * row_weights[r] * rows[r][columns.index[k][x]];
        }
        target[x] = static_cast<unsigned char>(static_cast<int32_t>(float(value)));
    }
}

void CubicColumns::group_loads(uint32_t source_width) {
    for (size_t g = 0; g < base.size(); ++g) {
        uint32_t low = UINT32_MAX, high = 0;
        for (int k = 0; k < 4; ++k) {
            for (size_t x = 4 * g; x < 4 * g + 4; ++x) {
                low = std::min(low, index[k][x]);
                high = std::max(high, index[k][x]);
            }
        }
        base[g] = low;
        in_one_load[g] = high - low < 16 && uint64_t{low} + 16 <= source_width;
        for (int k = 0; k < 4; ++k) {
            for (size_t j = 0; j < 4; ++j) shuffle[g][4 * k + j] = uint8_t(index[k][4 * g + j] - low);
        }
    }
}

}  // namespace detail

namespace {

// Four taps of the cubic rule along one axis and their weights, for a
// position on an axis of `extent` samples.
struct CubicTaps {
    int64_t index[4];
    float weight[4];
};

CubicTaps cubic_taps(float position, int64_t extent, int border) {
    CubicTaps t;
    if (border != 0) position = std::clamp(position, 0.0f, float(extent - 1));
    const float whole = std::floor(position);
    const float f = position - whole;
    // Drifted positions are clamped above; without a border the taps
    // outside the image read 0, so a far index only needs to stay far.
    const int64_t i = whole < 4.0e18f ? int64_t(whole) : extent + 2;
    if (border != 0) {
        t.index[0] = std::max<int64_t>(i - 1, 0);
        t.index[1] = i;
        t.index[2] = std::min<int64_t>(i + 1, extent - 1);
        t.index[3] = std::min<int64_t>(t.index[2] + 1, extent - 1);
    } else {
        for (int k = 0; k < 4; ++k) t.index[k] = i - 1 + k;
    }
    t.weight[0] = cubic_weight(float(1 + f));
    t.weight[1] = cubic_weight(f);
    t.weight[2] = cubic_weight(float(1 - f));
    t.weight[3] = cubic_weight(float(2 - f));
    return t;
}

Tavik<unsigned char> cubic(const Tavik<unsigned char>& source, const Size& size, int border) {
    Tavik<unsigned char> result(size.width, size.height, size.depth, size.channels);
    const std::vector<float> pxs = cubic_positions(source.width, size.width, border);
    const std::vector<float> pys = cubic_positions(source.height, size.height, border);
    const std::vector<float> pzs = cubic_positions(source.depth, size.depth, border);
    const std::vector<float> pcs = cubic_positions(source.channels, size.channels, border);
    const int64_t w = source.width, h = source.height;

    using Taps = CubicTaps;
    auto taps = [border](float position, int64_t extent) { return cubic_taps(position, extent, border); };
    std::vector<Taps> xtaps(size.width), ytaps(size.height);
    for (uint32_t x = 0; x < size.width; ++x) xtaps[x] = taps(pxs[x], w);
    for (uint32_t y = 0; y < size.height; ++y) ytaps[y] = taps(pys[y], h);

    // The taps of the columns, tap by tap across the row. A tap outside the
    // image (no border) reads column 0 with weight 0.
    detail::CubicColumns columns(size.width);
    for (uint32_t x = 0; x < size.width; ++x) {
        for (int k = 0; k < 4; ++k) {
            const int64_t column = xtaps[x].index[k];
            const bool inside = column >= 0 && column < w;
            columns.index[k][x] = inside ? uint32_t(column) : 0;
            columns.weight[k][x] = inside ? double(xtaps[x].weight[k]) : 0.0;
        }
    }
    columns.group_loads(source.width);

    // The taps of each row, the same in every plane. A tap outside the image
    // (no border) has weight 0, so its terms add +0 whatever it reads: it
    // reads the nearest row, which keeps the four rows neighbours.
    struct RowTaps {
        uint32_t index[4];
        double weight[4];
    };
    std::vector<RowTaps> row_taps(size.height);
    for (uint32_t y = 0; y < size.height; ++y) {
        for (int r = 0; r < 4; ++r) {
            const int64_t row = ytaps[y].index[r];
            const bool inside = row >= 0 && row < h;
            row_taps[y].index[r] = uint32_t(std::clamp<int64_t>(row, 0, h - 1));
            row_taps[y].weight[r] = inside ? double(ytaps[y].weight[r]) : 0.0;
        }
    }
    // The source plane of each target plane (channel c, slice z at c * depth + z).
    std::vector<const unsigned char*> planes;
    for (uint32_t c = 0; c < size.channels; ++c) {
        const uint32_t sc = nearest_of(pcs[c], source.channels);
        for (uint32_t z = 0; z < size.depth; ++z) {
            planes.push_back(source.data + source.offset(0, 0, nearest_of(pzs[z], source.depth), sc));
        }
    }
    const size_t target_plane = size_t{size.width} * size.height;

    // Plane by plane, in blocks of rows (whose pages stay few enough for the
    // address cache); the blocks are shared among threads for a large result.
    constexpr uint32_t block_rows = 64;
    const size_t blocks_per_plane = (size.height + block_rows - 1) / block_rows;
    const size_t blocks = planes.size() * blocks_per_plane;
    const bool in_vectors = avx2_supported();
    const uint32_t groups = in_vectors ? size.width / 4 : 0;
    // The columns past the last whole group, or all of them, plain.
    auto plain_rows = [&](const unsigned char* plane, unsigned char* target, uint32_t first_row, uint32_t end_row) {
        for (uint32_t y = first_row; y < end_row; ++y) {
            const unsigned char* rows[4];
            for (int r = 0; r < 4; ++r) rows[r] = plane + size_t{row_taps[y].index[r]} * w;
            detail::cubic_row_plain(target + size_t{y} * size.width, rows, row_taps[y].weight, columns, 4 * groups,
                                    size.width);
        }
    };
    detail::for_each_range(blocks, detail::part_count(blocks, result.size()), [&](size_t begin, size_t end) {
        // Span by span (whose terms stay in the data cache). Each source row
        // a span reads is expanded once into one of four slots, by its index
        // modulo 4: the rows of one target row are four neighbours (or fewer,
        // clamped), so they never share a slot.
        constexpr size_t slot_size = 16 * size_t{detail::cubic_span_groups};
        std::vector<double> slots(in_vectors ? 4 * slot_size : 0);
        auto span_of_block = [&](const unsigned char* plane, unsigned char* target, uint32_t first_row,
                                 uint32_t end_row, uint32_t first_group, uint32_t end_group) {
            uint32_t expanded_row[4] = {UINT32_MAX, UINT32_MAX, UINT32_MAX, UINT32_MAX};
            for (uint32_t y = first_row; y < end_row; ++y) {
                const double* expanded[4];
                for (int r = 0; r < 4; ++r) {
                    const uint32_t row = row_taps[y].index[r], slot = row % 4;
                    double* const terms = slots.data() + slot * slot_size;
                    if (expanded_row[slot] != row) {
                        detail::cubic_expand(terms, plane + size_t{row} * w, columns, first_group, end_group);
                        expanded_row[slot] = row;
                    }
                    expanded[r] = terms;
                }
                detail::cubic_groups_avx2(target + size_t{y} * size.width, expanded, row_taps[y].weight,
                                          first_group, end_group);
            }
        };
        for (size_t b = begin; b < end; ++b) {
            const size_t p = b / blocks_per_plane;
            unsigned char* const target = result.data + p * target_plane;
            const uint32_t first_row = uint32_t(b % blocks_per_plane) * block_rows;
            const uint32_t end_row = std::min(size.height, first_row + block_rows);
            for (uint32_t first_group = 0; first_group < groups; first_group += detail::cubic_span_groups) {
                span_of_block(planes[p], target, first_row, end_row, first_group,
                              std::min(groups, first_group + detail::cubic_span_groups));
            }
            if (4 * groups != size.width) plain_rows(planes[p], target, first_row, end_row);
        }
    });
    return result;
}

// Target size of a resize: percentages resolved, and, for get_resize, a
// dimension that came out 0 raised to 1.
Size target_size(const Size& current, int width, int height, int depth, int channels, bool raise_zero) {
    auto resolve = [raise_zero](int requested, uint32_t extent) {
        const uint32_t dimension = fitting_dimension(requested_dimension(requested, extent));
        return raise_zero && dimension == 0 ? 1u : dimension;
    };
    return {resolve(width, current.width), resolve(height, current.height), resolve(depth, current.depth),
            resolve(channels, current.channels)};
}

template <typename T>
Size size_of(const Tavik<T>& image) {
    return {image.width, image.height, image.depth, image.channels};
}

// The common part of every resize: a zero request gives an empty image, an
// empty source a zero-filled one, the same size a copy (a view stays a view);
// otherwise `mode` computes the result.
template <typename T, typename Mode>
Tavik<T> resized(const Tavik<T>& source, const Size& size, Mode mode) {
    if (size.width == 0 || size.height == 0 || size.depth == 0 || size.channels == 0) return Tavik<T>();
    // A result too large to represent is refused before any pass allocates
    // an image on the way to it.
    detail::checked_element_count<T>(size.width, size.height, size.depth, size.channels);
    if (source.is_empty()) return Tavik<T>(size.width, size.height, size.depth, size.channels, T(0));
    if (has_size(source, size)) return source;
    return mode();
}

// The area mode: the exact mean over each covered box along the axes that
// shrink, then linear interpolation along those that grow.
Tavik<unsigned char> area(const Tavik<unsigned char>& source, const Size& size, int border) {
    Tavik<unsigned char> shrunk = detail::area_shrink(source, size.width, size.height, size.depth, size.channels);
    if (has_size(shrunk, size)) return shrunk;
    return linear(shrunk, size, border);
}

// The mode number of TavikInterpolation::area, which the numbered members
// do not accept.
constexpr uint32_t area_mode = uint32_t(TavikInterpolation::area);

Tavik<unsigned char> resized(const Tavik<unsigned char>& source, const Size& size, uint32_t interpolation,
                             int border) {
    return resized(source, size, [&]() -> Tavik<unsigned char> {
        switch (interpolation) {
            case 0: return none(source, size);
            case 1: return nearest(source, size);
            case 2: return mosaic(source, size);
            case 3: return linear(source, size, border);
            case 4: return grid(source, size);
            case 5: return cubic(source, size, border);
            case area_mode: return area(source, size, border);
            default: return Tavik<unsigned char>();
        }
    });
}

// The wider pixel types: linear interpolation along each axis in turn, each
// blend (1 - t) a + t b in double precision stored by the type's rule.
template <typename T>
Tavik<T> linear_plain(const Tavik<T>& source, const Size& size, int border) {
    const uint32_t targets[4] = {size.width, size.height, size.depth, size.channels};
    Tavik<T> current;
    const Tavik<T>* stage = &source;
    for (int axis = 0; axis < 4; ++axis) {
        const uint32_t extents[4] = {stage->width, stage->height, stage->depth, stage->channels};
        if (extents[axis] == targets[axis]) continue;
        uint32_t out[4] = {extents[0], extents[1], extents[2], extents[3]};
        out[axis] = targets[axis];
        Tavik<T> next;
        next.assign(out[0], out[1], out[2], out[3]);
        const LinearAxis steps(extents[axis], targets[axis], border);
        const uint32_t s = extents[axis];
        // Lines along the axis: `block` elements apart, `block` of them side
        // by side in each of `outer` groups.
        size_t block = 1, outer = 1;
        for (int a = 0; a < axis; ++a) block *= extents[a];
        for (int a = axis + 1; a < 4; ++a) outer *= extents[a];
        const size_t lines = outer * block;
        detail::for_each_range(lines, detail::part_count(lines, next.size()), [&](size_t begin, size_t end) {
            for (size_t line = begin; line < end; ++line) {
                const size_t o = line / block, j = line % block;
                const T* in = stage->data + o * s * block + j;
                T* to = next.data + o * targets[axis] * block + j;
                const double beyond = border != 0 ? double(in[(s - 1) * block]) : 0.0;
                auto sample = [&](uint32_t k) { return k < s ? double(in[k * block]) : beyond; };
                for (uint32_t i = 0; i < targets[axis]; ++i) {
                    const uint32_t k = steps.index[i];
                    const double t = steps.fraction[i];
                    to[i * block] = detail::stored_as<T>((1.0 - t) * sample(k) + t * sample(k + 1));
                }
            }
        });
        current = std::move(next);
        stage = &current;
    }
    return current;
}

// The wider pixel types: the cubic rule term by term, as the unsigned char
// form adds them; double keeps the sum, int and float take it rounded to
// float, as unsigned char does before its truncation.
template <typename T>
Tavik<T> cubic_plain(const Tavik<T>& source, const Size& size, int border) {
    Tavik<T> result;
    result.assign(size.width, size.height, size.depth, size.channels);
    const std::vector<float> pxs = cubic_positions(source.width, size.width, border);
    const std::vector<float> pys = cubic_positions(source.height, size.height, border);
    const std::vector<float> pzs = cubic_positions(source.depth, size.depth, border);
    const std::vector<float> pcs = cubic_positions(source.channels, size.channels, border);
    // Taps outside the image read sample 0 with weight 0.
    struct Taps {
        int64_t index[4];
        double weight[4];
    };
    auto taps = [border](float position, int64_t extent) {
        const CubicTaps c = cubic_taps(position, extent, border);
        Taps t;
        for (int k = 0; k < 4; ++k) {
            const bool inside = c.index[k] >= 0 && c.index[k] < extent;
            t.weight[k] = inside ? double(c.weight[k]) : 0.0;
            t.index[k] = inside ? c.index[k] : 0;
        }
        return t;
    };
    std::vector<Taps> xtaps(size.width), ytaps(size.height);
    for (uint32_t x = 0; x < size.width; ++x) xtaps[x] = taps(pxs[x], source.width);
    for (uint32_t y = 0; y < size.height; ++y) ytaps[y] = taps(pys[y], source.height);
    for_each_row(size, [&](size_t r, uint32_t y, uint32_t z, uint32_t c) {
        const T* plane = source.data + source.offset(0, 0, nearest_of(pzs[z], source.depth),
                                                     nearest_of(pcs[c], source.channels));
        T* const out = result.data + r * size.width;
        for (uint32_t x = 0; x < size.width; ++x) {
            double value = 0;
            for (int j = 0; j < 4; ++j) {
                const T* row = plane + size_t(ytaps[y].index[j]) * source.width;
                for (int k = 0; k < 4; ++k) {
                    value += xtaps[x].weight[k] * ytaps[y].weight[j] * double(row[xtaps[x].index[k]]);
                }
            }
            out[x] = std::is_same_v<T, double> ? T(value) : detail::stored_as<T>(float(value));
        }
    });
    return result;
}

// Every mode for every pixel type: unsigned char by its own forms above.
template <typename T>
Tavik<T> resized(const Tavik<T>& source, const Size& size, uint32_t interpolation, int border) {
    return resized(source, size, [&]() -> Tavik<T> {
        switch (interpolation) {
            case 0: return none(source, size);
            case 1: return nearest(source, size);
            case 2: return mosaic(source, size);
            case 3: return linear_plain(source, size, border);
            case 4: return grid(source, size);
            case 5: return cubic_plain(source, size, border);
            case area_mode: {
                Tavik<T> shrunk = detail::area_shrink(source, size.width, size.height, size.depth, size.channels);
                if (has_size(shrunk, size)) return shrunk;
                return linear_plain(shrunk, size, border);
            }
            default: return Tavik<T>();
        }
    });
}

bool requests_zero(int width, int height, int depth, int channels) {
    return width == 0 || height == 0 || depth == 0 || channels == 0;
}

// get_resize() and resize() for every mode the enumeration names; the
// numbered members reach the first six.
template <typename T>
Tavik<T> get_resize_in_mode(const Tavik<T>& image, int width, int height, int depth, int channels,
                            uint32_t interpolation, int border_condition) {
    if (requests_zero(width, height, depth, channels)) return Tavik<T>();
    return resized(image, target_size(size_of(image), width, height, depth, channels, true), interpolation,
                   border_condition);
}

template <typename T>
Tavik<T>& resize_in_mode(Tavik<T>& image, int width, int height, int depth, int channels, uint32_t interpolation) {
    if (width == 0 || height == 0) return image.assign();
    const Size size = target_size(size_of(image), width, height, depth, channels, false);
    if (has_size(image, size)) return image;
    Tavik<T> result = resized(image, size, interpolation, -1);
    return image.swap(result);
}

// A number past the six numbered modes gives an empty result, as it always has.
uint32_t numbered_mode(uint32_t interpolation) { return interpolation <= 5 ? interpolation : UINT32_MAX; }

}  // namespace

template <typename T>
Tavik<T> Tavik<T>::get_resize(int width, int height, int depth, int channels, uint32_t interpolation,
                              int border_condition) const {
    return get_resize_in_mode(*this, width, height, depth, channels, numbered_mode(interpolation), border_condition);
}

template <typename T>
Tavik<T> Tavik<T>::get_resize(int width, int height, int depth, int channels, TavikInterpolation interpolation,
                              int border_condition) const {
    return get_resize_in_mode(*this, width, height, depth, channels, uint32_t(interpolation), border_condition);
}

template <typename T>
Tavik<T>& Tavik<T>::resize(int width, int height, int depth, int channels, uint32_t interpolation) {
    return resize_in_mode(*this, width, height, depth, channels, numbered_mode(interpolation));
}

template <typename T>
Tavik<T>& Tavik<T>::resize(int width, int height, int depth, int channels, TavikInterpolation interpolation) {
    return resize_in_mode(*this, width, height, depth, channels, uint32_t(interpolation));
}

#define TAVIK_INSTANTIATE_RESIZE(T)                                                                   \
    template Tavik<T> Tavik<T>::get_resize(int, int, int, int, uint32_t, int) const;                \
    template Tavik<T> Tavik<T>::get_resize(int, int, int, int, TavikInterpolation, int) const;      \
    template Tavik<T>& Tavik<T>::resize(int, int, int, int, uint32_t);                               \
    template Tavik<T>& Tavik<T>::resize(int, int, int, int, TavikInterpolation);
TAVIK_INSTANTIATE_RESIZE(unsigned char)
TAVIK_INSTANTIATE_RESIZE(int)
TAVIK_INSTANTIATE_RESIZE(float)
TAVIK_INSTANTIATE_RESIZE(double)

}  // namespace tavik_library
