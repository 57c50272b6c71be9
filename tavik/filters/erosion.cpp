// Grey-level erosion: each element of the result is the minimum of the image
// over the neighbourhood a one-channel mask selects, with the image's edge
// values repeated outward.
//
// The result is built row by row: for every selected offset the source row
// it points at (rows and slices clamped to the image) is folded into the
// output row with an element-wise minimum. For masks whose rows all select
// the same columns, each source row's minimum over them is folded instead,
// computed once for all the output rows that read it. Within a row, the
// columns whose shifted neighbour lies inside the image take it directly, in
// a plain loop the compiler vectorises; only the few columns at either end
// read the clamped edge element. The 3 x 3 square, the common case, has a
// path of its own. Output rows are independent: a large image's rows may be
// shared among threads, each with work storage of its own.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "tavik/image/image.h"
#include "tavik/image/plain_paths_p.h"
#include "tavik/image/vector_clones_p.h"
#include "tavik/report/exception.h"
#include "tavik/threads/parallel_p.h"

namespace tavik_library {

namespace {

// The offsets a mask selects, grouped by the source row they read.
struct RowOffsets {
    int64_t dy, dz;
    std::vector<int64_t> dx;
};

// Offsets run from -size / 2 to size / 2 - 1 + size % 2 along each axis: an
// odd size is centred, an even size reaches one element further back.
int64_t reach_before(uint32_t size) { return int64_t{size / 2}; }

std::vector<RowOffsets> selected_offsets(const Tavik<unsigned char>& mask) {
    std::vector<RowOffsets> rows;
    const int64_t before_x = reach_before(mask.width), before_y = reach_before(mask.height),
                  before_z = reach_before(mask.depth);
    for (uint32_t mz = 0; mz < mask.depth; ++mz) {
        for (uint32_t my = 0; my < mask.height; ++my) {
            const unsigned char* const values = mask.data + (size_t{mz} * mask.height + my) * mask.width;
            RowOffsets row{int64_t{my} - before_y, int64_t{mz} - before_z, {}};
            for (uint32_t mx = 0; mx < mask.width; ++mx) {
                if (values[mx] != 0) row.dx.push_back(int64_t{mx} - before_x);
            }
            if (!row.dx.empty()) rows.push_back(std::move(row));
        }
    }
    return rows;
}

int64_t clamp_index(int64_t index, uint32_t size) { return std::clamp<int64_t>(index, 0, int64_t{size} - 1); }

// out[x] = min(out[x], source[clamp(x + dx)]) for every column x.
void fold_shifted_row(unsigned char* out, const unsigned char* source, int64_t width, int64_t dx) {
    const int64_t first = std::clamp<int64_t>(-dx, 0, width);     // columns before it read source[0]
    const int64_t last = std::clamp<int64_t>(width - dx, first, width);  // columns from it read source[width - 1]
    for (int64_t x = 0; x < first; ++x) out[x] = std::min(out[x], source[0]);
    for (int64_t x = first; x < last; ++x) out[x] = std::min(out[x], source[x + dx]);
    for (int64_t x = last; x < width; ++x) out[x] = std::min(out[x], source[width - 1]);
}

void fold_row(unsigned char* out, const unsigned char* source, int64_t width) {
    for (int64_t x = 0; x < width; ++x) out[x] = std::min(out[x], source[x]);
}

// The smaller of two values, taken by value so that loops of it vectorise.
inline unsigned char smaller(unsigned char a, unsigned char b) { return a < b ? a : b; }

// out[x] = min(a[x], b[x], c[x]): three rows folded in one pass.
void minimum_of_rows(unsigned char* __restrict out, const unsigned char* a, const unsigned char* b,
                     const unsigned char* c, int64_t width) {
    for (int64_t x = 0; x < width; ++x) out[x] = smaller(smaller(a[x], b[x]), c[x]);
}

// out[x] = min over the columns x + dx, clamped. The minimum does not depend
// on the order of its terms, so the common run -1, 0, 1 is taken in one
// pass; other offsets start from a copy of the first shifted row.
void row_minimum(unsigned char* __restrict out, const unsigned char* __restrict source, int64_t width,
                 const std::vector<int64_t>& dx) {
    if (dx.size() == 3 && dx[0] == -1 && dx[1] == 0 && dx[2] == 1 && width >= 2) {
        out[0] = std::min(source[0], source[1]);
        for (int64_t x = 1; x + 1 < width; ++x) out[x] = smaller(smaller(source[x - 1], source[x]), source[x + 1]);
        out[width - 1] = std::min(source[width - 2], source[width - 1]);
        return;
    }
    std::memset(out, 255, size_t(width));
    for (const int64_t d : dx) fold_shifted_row(out, source, width, d);
}

// Whether the mask selects all of a 3 x 3 square in one slice.
bool is_full_square_of_3(const Tavik<unsigned char>& mask) {
    return mask.width == 3 && mask.height == 3 && mask.depth == 1 &&
           std::all_of(mask.data, mask.data + 9, [](unsigned char v) { return v != 0; });
}

// One output row of the 3 x 3 square from its three source rows: first their
// minimum column by column into `column_minimums`, one element from its
// start, with the edge columns repeated on either side; then the minimum of
// each three neighbours of that. Both loops run over whole rows with no edge
// cases, which the compiler vectorises.
TAVIK_VECTOR_CLONES void erode_row_3x3(unsigned char* __restrict out, const unsigned char* __restrict above,
                                       const unsigned char* __restrict row, const unsigned char* __restrict below,
                                       unsigned char* __restrict column_minimums, size_t width) {
    unsigned char* const inner = column_minimums + 1;
    for (size_t x = 0; x < width; ++x) inner[x] = smaller(smaller(above[x], row[x]), below[x]);
    column_minimums[0] = inner[0];
    inner[width] = inner[width - 1];
    for (size_t x = 0; x < width; ++x)
        out[x] = smaller(smaller(column_minimums[x], column_minimums[x + 1]), column_minimums[x + 2]);
}

// The whole image eroded by the 3 x 3 square, row by row of each plane: rows
// y - 1 and y + 1 clamped to the plane, slices independent.
void erode_3x3(unsigned char* out, const unsigned char* in, uint32_t width, uint32_t height, size_t planes) {
    const size_t rows = planes * height;
    detail::for_each_range(rows, detail::part_count(rows, rows * width), [&](size_t begin, size_t end) {
        std::vector<unsigned char> column_minimums(size_t{width} + 2);
        for (size_t row = begin; row < end; ++row) {
            const unsigned char* const plane = in + row / height * width * height;
            const uint32_t y = uint32_t(row % height);
            const unsigned char* const above = plane + size_t{y == 0 ? 0 : y - 1} * width;
            const unsigned char* const below = plane + size_t{y + 1 == height ? y : y + 1} * width;
            erode_row_3x3(out + row * width, above, plane + size_t{y} * width, below, column_minimums.data(), width);
        }
    });
}

// When every mask row selects the same columns (squares, rectangles), the
// minimum of a source row over those columns serves each of the output rows
// that read it: it is computed once and kept in a small cache of recent rows.
//
// The cache has a run of slots for each mask slice. One output row reads,
// through one mask slice, rows of a single source plane that lie within the
// mask's height of each other (clamping only brings them closer), and the
// next output row reads the same rows shifted by one. Twice the mask's
// height in slots, indexed by the row number, keeps them all apart and
// still cached for the next row. Rows read through different slices lie in
// different planes, at a distance that has nothing to do with the slot
// count, so they have runs of their own and never evict each other.
class RowMinimums {
public:
    // Slots per mask slice, at most 256.
    static uint32_t slots_per_slice(uint32_t mask_height) {
        return std::bit_ceil(uint32_t(std::min<uint64_t>(2 * uint64_t{mask_height}, 256)));
    }
    // Whether every row one output row reads through one slice has a slot of
    // its own, so that all of them stay valid together.
    static bool holds_an_output_row(uint32_t mask_height) { return slots_per_slice(mask_height) >= mask_height; }

    // `slices` runs of slots; 0 allocates nothing.
    RowMinimums(uint32_t slices, uint32_t mask_height, uint32_t width)
        : width_(width), slots_(slots_per_slice(mask_height)), keys_(size_t{slices} * slots_, SIZE_MAX),
          rows_(keys_.size() * width) {}

    // The minimum of `source` (row `source_row` of the image) over the
    // columns dx, read through mask slice `slice`.
    const unsigned char* of(uint32_t slice, size_t source_row, const unsigned char* source,
                            const std::vector<int64_t>& dx) {
        const size_t slot = size_t{slice} * slots_ + (source_row & (slots_ - 1));
        unsigned char* const minimum = rows_.data() + slot * width_;
        if (keys_[slot] != source_row) {
            row_minimum(minimum, source, width_, dx);
            keys_[slot] = source_row;
        }
        return minimum;
    }

private:
    const uint32_t width_;
    const uint32_t slots_;
    std::vector<size_t> keys_;
    std::vector<unsigned char> rows_;
};

// The n x n square of ones kept between calls of the n form. A caller holds
// its own reference while it erodes, so another thread may rebuild the cache
// for a different n meanwhile without pulling the mask from under it.
struct SquareMaskCache {
    std::mutex lock;
    std::shared_ptr<const Tavik<unsigned char>> mask = std::make_shared<const Tavik<unsigned char>>();
};

std::shared_ptr<const Tavik<unsigned char>> square_mask_of(uint32_t n) {
    static SquareMaskCache cache;  // built on first use, released at exit
    const std::lock_guard<std::mutex> guard(cache.lock);
    if (cache.mask->width != n) {
        auto rebuilt = std::make_shared<Tavik<unsigned char>>();
        rebuilt->assign(n, n, 1, 1).fill(1);
        cache.mask = std::move(rebuilt);
    }
    return cache.mask;
}

}  // namespace

template <>
Tavik<unsigned char> Tavik<unsigned char>::get_erosion(const Tavik<unsigned char>& mask) const {
    if (is_empty()) return Tavik();
    if (mask.is_empty() || mask.channels != 1) {
        throw TavikArgumentException(
            "Tavik<%s>::get_erosion() : Specified mask (%u,%u,%u,%u,%p) is not a scalar image.", type_name(),
            mask.width, mask.height, mask.depth, mask.channels, static_cast<const void*>(mask.data));
    }
    Tavik result(width, height, depth, channels);
    const bool plain = detail::plain_paths_only();
    if (is_full_square_of_3(mask) && !plain) {
        erode_3x3(result.data, data, width, height, size_t{depth} * channels);
        return result;
    }
    const std::vector<RowOffsets> offsets = selected_offsets(mask);
    const bool same_columns_in_every_row =
        std::all_of(offsets.begin(), offsets.end(), [&](const RowOffsets& o) { return o.dx == offsets[0].dx; });
    // The cache holds, per thread, one run of row minimums per mask slice:
    // it is used only while that stays within a few times the image's own
    // size (or 16 MiB); a mask of very many slices on a thin image folds its
    // rows directly instead.
    const uint64_t cache_bytes = uint64_t{mask.depth} * RowMinimums::slots_per_slice(mask.height) * width;
    const bool cached =
        same_columns_in_every_row && !plain && cache_bytes <= std::max<uint64_t>(4 * uint64_t{size()}, 1 << 24);
    const bool three_rows_at_once = cached && offsets.size() == 3 && RowMinimums::holds_an_output_row(mask.height);
    const int64_t before_z = reach_before(mask.depth);
    const size_t row_count = size_t{height} * depth * channels;
    detail::for_each_range(row_count, detail::part_count(row_count, size()), [&](size_t begin, size_t end) {
        RowMinimums minimums(cached ? mask.depth : 0, mask.height, width);
        const auto minimum_of = [&](const RowOffsets& offset, size_t source_row) {
            return minimums.of(uint32_t(offset.dz + before_z), source_row, data + source_row * width, offset.dx);
        };
        for (size_t row = begin; row < end; ++row) {
            const int64_t y = int64_t(row % height);
            const int64_t z = int64_t(row / height % depth);
            const size_t channel = row / (size_t{height} * depth);
            unsigned char* const out = result.data + row * width;
            const auto source_row_of = [&](const RowOffsets& offset) {
                return (channel * depth + size_t(clamp_index(z + offset.dz, depth))) * height +
                       size_t(clamp_index(y + offset.dy, height));
            };
            if (three_rows_at_once) {
                // Three selected mask rows: their minimums in one pass.
                const unsigned char* rows[3];
                for (int i = 0; i < 3; ++i) rows[i] = minimum_of(offsets[i], source_row_of(offsets[i]));
                minimum_of_rows(out, rows[0], rows[1], rows[2], width);
                continue;
            }
            std::memset(out, 255, width);  // a position with no selected neighbour keeps 255
            for (const RowOffsets& offset : offsets) {
                const size_t source_row = source_row_of(offset);
                const unsigned char* const source = data + source_row * width;
                if (cached) {
                    fold_row(out, minimum_of(offset, source_row), width);
                } else {
                    for (const int64_t dx : offset.dx) fold_shifted_row(out, source, width, dx);
                }
            }
        }
    });
    return result;
}

template <>
Tavik<unsigned char> Tavik<unsigned char>::get_erosion(uint32_t n) const {
    const std::shared_ptr<const Tavik<unsigned char>> mask = square_mask_of(n);
    return get_erosion(*mask);
}

}  // namespace tavik_library
