// The cubic mode's column taps, shared by image/resize.cpp (the mode) and
// image/resize_avx2.cpp (its AVX2 fast path). Private to the library.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace tavik_library::detail {

// The four taps of each target column, tap by tap: index[k][x] and
// weight[k][x] for tap k of column x; a tap outside the image reads column
// 0 with weight 0. For the group of columns 4g to 4g + 3, in_one_load[g]
// says that all 16 of their samples lie in the 16 bytes of the row from
// base[g], and shuffle[g] picks them out of those, tap by tap.
struct CubicColumns {
    explicit CubicColumns(uint32_t width) : base(width / 4), shuffle(width / 4), in_one_load(width / 4) {
        for (int k = 0; k < 4; ++k) {
            index[k].resize(width);
            weight[k].resize(width);
        }
    }
    // Fills base, shuffle and in_one_load from the indices, for rows of
    // `source_width` samples.
    void group_loads(uint32_t source_width);

    std::vector<uint32_t> index[4];
    std::vector<double> weight[4];
    std::vector<uint32_t> base;
    std::vector<std::array<uint8_t, 16>> shuffle;
    std::vector<uint8_t> in_one_load;
};

// Each term of a value is (column weight x row weight) x sample. The weights
// are floats and samples 8-bit integers, so either first product is exact in
// double, and the term is the exact product of the three rounded once,
// whichever pair is multiplied first: column weight x sample, which does not
// depend on the target row, is worked out once per source row (cubic_expand)
// for all the target rows that read it, and each term is then that times the
// row weight. The sums keep their order.
//
// The groups of a row are computed in spans of this many, so that the
// expanded terms of a span's four source rows stay in the data cache.
constexpr uint32_t cubic_span_groups = 32;

// Target elements first to end - 1 of one row from its four source rows,
// element by element.
void cubic_row_plain(unsigned char* target, const unsigned char* const rows[4], const double row_weights[4],
                     const CubicColumns& columns, uint32_t first, uint32_t end);

// The terms of groups first_group to end_group - 1 of a source row before
// their row weight, 16 to a group, tap by tap: expanded[16 (g - first_group)
// + 4 k + j] is weight[k][4 g + j] x row[index[k][4 g + j]]
// (image/resize_avx2.cpp; only where avx2_supported() is true).
void cubic_expand(double* expanded, const unsigned char* row, const CubicColumns& columns, uint32_t first_group,
                  uint32_t end_group);

// Groups first_group to end_group - 1 of one target row from the expanded
// terms of its four source rows, four columns to a vector, with the values
// of cubic_row_plain (in image/resize_avx2.cpp; only where
// avx2_supported() is true).
void cubic_groups_avx2(unsigned char* target, const double* const expanded[4], const double row_weights[4],
                       uint32_t first_group, uint32_t end_group);

}  // namespace tavik_library::detail
