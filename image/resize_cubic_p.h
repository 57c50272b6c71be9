// The cubic mode's column taps, shared by image/resize.cpp (the mode) and
// image/resize_avx2.cpp (its AVX2 fast path). Private to the library.
#pragma once

#include <cstdint>
#include <vector>

namespace tavik_library::detail {

// The four taps of each target column, tap by tap: index[k][x] and
// weight[k][x] for tap k of column x; a tap outside the image reads column
// 0 with weight 0. consecutive[g] says that the columns 4g to 4g + 3 each
// read four neighbouring samples, index[0][x] to index[0][x] + 3, all inside
// the row, so that one 32-bit read takes them.
struct CubicColumns {
    explicit CubicColumns(uint32_t width) : consecutive(width / 4) {
        for (int k = 0; k < 4; ++k) {
            index[k].resize(width);
            weight[k].resize(width);
        }
    }
    std::vector<uint32_t> index[4];
    std::vector<double> weight[4];
    std::vector<uint8_t> consecutive;
};

// Target elements first to end - 1 of one row from its four source rows,
// element by element.
void cubic_row_plain(unsigned char* target, const unsigned char* const rows[4], const double row_weights[4],
                     const CubicColumns& columns, uint32_t first, uint32_t end);

// The same for the whole row, four columns to a vector (image/resize_avx2.cpp);
// only where avx2_supported() is true.
void cubic_row_avx2(unsigned char* target, const unsigned char* const rows[4], const double row_weights[4],
                    const CubicColumns& columns, uint32_t width);

}  // namespace tavik_library::detail
