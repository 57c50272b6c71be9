// Requests at the limits of 32-bit sizes: each either works or is refused
// before anything is allocated, and nothing is ever allocated at a wrapped
// size.
#include <gtest/gtest.h>

#include <cstdint>
#include <new>

#include "image/image.h"
#include "image/list.h"

namespace tavik_library {
namespace {

constexpr uint32_t max32 = 0xFFFFFFFFu;
constexpr uint32_t max31 = 0x7FFFFFFFu;

struct SizeCase {
    uint32_t width, height, depth, channels;
    bool refused;  // for unsigned char elements
};

// Each dimension 0, 1, 2^31 - 1 and 2^32 - 1, and products on either side of 2^32.
const SizeCase size_cases[] = {
    {0, 1, 1, 1, false},         {1, 0, 1, 1, false},         {1, 1, 0, 1, false},
    {1, 1, 1, 0, false},         {max32, 0, max32, max32, false}, {1, 1, 1, 1, false},
    {max31, 1, 1, 1, false},     {max32, 1, 1, 1, false},     {1, max32, 1, 1, false},
    {1, 1, max32, 1, false},     {1, 1, 1, max32, false},     {max32, 2, 1, 1, true},
    {max31, 3, 1, 1, true},      {65536, 65536, 1, 1, true},  {65535, 65537, 1, 1, false},
    {65536, 65535, 1, 1, false}, {256, 256, 256, 256, true},  {max32, max32, max32, max32, true},
    {2, 2, 2, 0x20000000u, true}, {2, 2, 2, 0x1FFFFFFFu, false},
};

// The requests that would really allocate gigabytes are checked by their
// count alone; the others are made.
bool affordable(const SizeCase& c) {
    return uint64_t{c.width} * c.height * c.depth * c.channels <= 1 << 20;
}

TEST(SizeLimits, ConstructionEitherWorksOrRefusesAWrappedCount) {
    for (const SizeCase& c : size_cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " x " << c.depth << " x " << c.channels);
        if (c.refused) {
            EXPECT_THROW(Tavik<unsigned char>(c.width, c.height, c.depth, c.channels), std::bad_alloc);
            Tavik<unsigned char> image(2, 2, 1, 1, 7);
            EXPECT_THROW(image.assign(c.width, c.height, c.depth, c.channels), std::bad_alloc);
            EXPECT_EQ(image.width, 2u);  // a refused request leaves the image as it was
            EXPECT_EQ(image.data[3], 7);
        } else if (affordable(c)) {
            const Tavik<unsigned char> image(c.width, c.height, c.depth, c.channels, 1);
            const bool empty = c.width == 0 || c.height == 0 || c.depth == 0 || c.channels == 0;
            EXPECT_EQ(image.is_empty(), empty);
            if (empty) {
                EXPECT_EQ(image.data, nullptr);
            }
        }
    }
}

// A 4-byte or 8-byte element reaches the 32-bit byte limit sooner.
TEST(SizeLimits, WiderElementsAreRefusedAtTheByteLimit) {
    EXPECT_THROW(Tavik<float>(0x40000000u, 1, 1, 1), std::bad_alloc);
    EXPECT_THROW(Tavik<int>(0x8000u, 0x8000u, 1, 1), std::bad_alloc);
    EXPECT_THROW(Tavik<double>(0x20000000u, 1, 1, 1), std::bad_alloc);
    EXPECT_THROW(Tavik<double>(0x10000u, 0x2000u, 1, 1, 0.0), std::bad_alloc);
}

// A view never owns its buffer, but its element count still has to fit.
TEST(SizeLimits, ViewsOfWrappedSizesAreRefused) {
    unsigned char buffer[16] = {};
    EXPECT_THROW(Tavik<unsigned char>(buffer, 65536, 65536, 1, 1), std::bad_alloc);
    Tavik<unsigned char> image;
    EXPECT_THROW(image.assign(buffer, max32, 2, 1, 1, true), std::bad_alloc);
    EXPECT_TRUE(image.is_empty());
}

// A list's capacity is the next power of two of its size: past 2^31 there is
// none in 32 bits, and the request is refused rather than rounded to 0.
TEST(SizeLimits, ListCountsBeyondTheLargestCapacityAreRefused) {
    for (uint32_t n : {0x80000001u, 0xC0000000u, max32}) {
        TavikList<unsigned char> list;
        list.assign(3);
        EXPECT_THROW(list.assign(n), std::bad_alloc) << n;
        EXPECT_EQ(list.size, 3u);
        EXPECT_EQ(list.capacity, 4u);
    }
}

}  // namespace
}  // namespace tavik_library
