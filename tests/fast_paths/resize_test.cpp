// Every resize mode against its plain form: nearest, linear and cubic
// against the library's own plain loops (no AVX2, no copied rows); none,
// mosaic and grid, which have no second form in the library, and nearest
// once more, against their definitions element by element.
#include "random_cases.h"

namespace tavik_fast_paths {
namespace {

using Shape = std::vector<uint32_t>;

uint32_t scaled(uint32_t i, uint32_t from, uint32_t to) { return uint32_t(uint64_t{i} * to / from); }

// Element (x, y, z, c) of a result of `size` by its mode's rule: 0 none, 1
// nearest, 2 mosaic; grid (4) is below.
Image by_definition(const Image& source, const Shape& size, uint32_t mode) {
    Image result(size[0], size[1], size[2], size[3], 0);
    for (uint32_t c = 0; c < size[3]; ++c)
        for (uint32_t z = 0; z < size[2]; ++z)
            for (uint32_t y = 0; y < size[1]; ++y)
                for (uint32_t x = 0; x < size[0]; ++x) {
                    unsigned char& out = result.data[result.offset(x, y, z, c)];
                    if (mode == 0) {
                        const bool inside = x < source.width && y < source.height && z < source.depth &&
                                            c < source.channels;
                        if (inside) out = source.data[source.offset(x, y, z, c)];
                    } else if (mode == 1) {
                        out = source.data[source.offset(scaled(x, size[0], source.width),
                                                        scaled(y, size[1], source.height),
                                                        scaled(z, size[2], source.depth),
                                                        scaled(c, size[3], source.channels))];
                    } else {
                        out = source.data[source.offset(x % source.width, y % source.height, z % source.depth,
                                                        c % source.channels)];
                    }
                }
    return result;
}

// Grid: every source element written in order at its scaled position, the
// last one landing on an element winning.
Image grid_by_definition(const Image& source, const Shape& size) {
    Image result(size[0], size[1], size[2], size[3], 0);
    for (uint32_t c = 0; c < source.channels; ++c)
        for (uint32_t z = 0; z < source.depth; ++z)
            for (uint32_t y = 0; y < source.height; ++y)
                for (uint32_t x = 0; x < source.width; ++x) {
                    result.data[result.offset(scaled(x, source.width, size[0]), scaled(y, source.height, size[1]),
                                              scaled(z, source.depth, size[2]), scaled(c, source.channels, size[3]))] =
                        source.data[source.offset(x, y, z, c)];
                }
    return result;
}

TEST(FastPaths, EveryResizeModeMatchesItsPlainForm) {
    Random random("resize");
    for (unsigned long round = 0; round < rounds(2000); ++round) {
        SCOPED_TRACE(case_trace(round));
        const Image source = random.image(random.shape(6000));
        // The target keeps some extents (a pass skipped) and changes others.
        Shape target = random.shape(12000);
        for (uint32_t axis = 0; axis < 4; ++axis) {
            if (random.chance(3)) target[axis] = shape_of(source)[axis];
        }
        if (uint64_t{target[0]} * target[1] * target[2] * target[3] > 30000) continue;
        const uint32_t mode = random.below(6);
        const int border = random.between(-1, 1);
        const Image fast =
            source.get_resize(int(target[0]), int(target[1]), int(target[2]), int(target[3]), mode, border);
        SCOPED_TRACE(shape_text(shape_of(source)) + " to " + shape_text(target) + ", mode " + std::to_string(mode) +
                     ", border " + std::to_string(border));
        if (mode == 1 || mode == 3 || mode == 5) {
            const Image plain = plainly([&] {
                return source.get_resize(int(target[0]), int(target[1]), int(target[2]), int(target[3]), mode, border);
            });
            ASSERT_TRUE(same_bytes(fast, plain));
        }
        if (mode == 4) {
            ASSERT_TRUE(same_bytes(fast, grid_by_definition(source, target)));
        } else if (mode <= 2) {
            ASSERT_TRUE(same_bytes(fast, by_definition(source, target, mode)));
        }
    }
}

}  // namespace
}  // namespace tavik_fast_paths
