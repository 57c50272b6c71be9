// The filters' fast paths against their plain forms: erosion's 3 x 3 path
// and row-minimum cache against folding every offset; the recursive
// Gaussian's AVX2 blocks (long lines in segments too) against the portable
// ones, along each axis and all three at once.
#include "random_cases.h"
#include "tavik/filters/deriche_p.h"

namespace tavik_fast_paths {
namespace {

// A mask of 1 to 5 elements per axis: the 3 x 3 square, ones, the same
// columns in every row (what the cache serves), or anything.
Image random_mask(Random& random) {
    if (random.chance(6)) return Image(3, 3, 1, 1, 1);
    Image mask(1 + random.below(5), 1 + random.below(5), 1 + random.below(4), 1);
    const uint32_t kind = random.below(3);
    std::vector<unsigned char> columns(mask.width);
    for (auto& v : columns) v = random.chance(3) ? 0 : uint8_t(1 + random.below(255));
    for (uint32_t i = 0; i < mask.size(); ++i) {
        const uint32_t x = i % mask.width, row = i / mask.width;
        switch (kind) {
            case 0: mask.data[i] = 1; break;
            // Now and then a row left empty, which selects nothing.
            case 1: mask.data[i] = row % 4 == 3 ? 0 : columns[x]; break;
            default: mask.data[i] = random.chance(3) ? 0 : uint8_t(random.below(256)); break;
        }
    }
    return mask;
}

TEST(FastPaths, ErosionMatchesFoldingEveryOffset) {
    Random random("erosion");
    for (unsigned long round = 0; round < rounds(1500); ++round) {
        SCOPED_TRACE(case_trace(round));
        const Image picture = random.image(random.shape(12000));
        const Image mask = random_mask(random);
        const Image fast = picture.get_erosion(mask);
        const Image plain = plainly([&] { return picture.get_erosion(mask); });
        ASSERT_TRUE(same_bytes(fast, plain)) << shape_text(shape_of(picture)) << ", mask "
                                             << shape_text(shape_of(mask));
    }
}

// Sigmas from the pass-through limit to far beyond the image, and the odd
// ones between.
float random_sigma(Random& random) {
    return random.chance(2) ? random.pick<float>({0.0f, 0.01f, 0.3f, 1.0f, 2.5f, 40.0f, 1000.0f})
                            : random.real(0.0f, 20.0f);
}

TEST(FastPaths, RecursiveGaussianMatchesThePortableBlocks) {
    Random random("deriche");
    for (unsigned long round = 0; round < rounds(1000); ++round) {
        SCOPED_TRACE(case_trace(round));
        const char axis = random.pick<char>({'x', 'y', 'z'});
        std::vector<uint32_t> shape = random.shape(20000);
        if (random.chance(10)) {
            // Lines long enough to be filtered in segments, a few of them.
            shape = {1 + random.below(3), 1 + random.below(3), 1, 1};
            shape[axis - 'x'] = tavik_library::detail::long_line + random.below(40);
        }
        const Image picture = random.image(shape);
        const float sigma = random_sigma(random);
        Image fast = picture;
        fast.deriche(sigma, axis);
        Image plain = picture;
        plainly([&] { return plain.deriche(sigma, axis); });
        ASSERT_TRUE(same_bytes(fast, plain)) << shape_text(shape_of(picture)) << ", sigma " << sigma << " along "
                                             << axis;
    }
}

TEST(FastPaths, BlurMatchesThePortableBlocks) {
    Random random("blur");
    for (unsigned long round = 0; round < rounds(500); ++round) {
        SCOPED_TRACE(case_trace(round));
        const Image picture = random.image(random.shape(20000));
        const float sx = random_sigma(random), sy = random_sigma(random), sz = random_sigma(random);
        Image fast = picture;
        fast.blur(sx, sy, sz);
        Image plain = picture;
        plainly([&] { return plain.blur(sx, sy, sz); });
        ASSERT_TRUE(same_bytes(fast, plain)) << shape_text(shape_of(picture)) << ", sigmas " << sx << ", " << sy
                                             << ", " << sz;
    }
}

}  // namespace
}  // namespace tavik_fast_paths
