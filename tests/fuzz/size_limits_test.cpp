// Requests at the limits of 32-bit sizes: each either works or is refused
// before anything is allocated, and nothing is ever allocated at a wrapped
// size.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <new>

#include "tavik/image/image.h"
#include "tavik/image/list.h"
#include "tavik/report/exception.h"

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


// A 4 x 3 x 2 x 1 image with the values 0 to 23.
Tavik<unsigned char> counting_image() {
    Tavik<unsigned char> image(4, 3, 2, 1);
    for (uint32_t i = 0; i < image.size(); ++i) image.data[i] = static_cast<unsigned char>(i);
    return image;
}

// Boxes whose extent reaches 2^32 or whose element count passes 32 bits are
// refused; ends far before their start are argument errors; boxes at the
// ends of the coordinate range crop what lies there.
TEST(SizeLimits, CropsAtTheEndsOfTheCoordinateRange) {
    enum class Outcome { refused, argument_error, made };
    struct CropCase {
        int x0, y0, z0, x1, y1, z1;
        bool border;
        Outcome outcome;
        uint32_t width;     // of the crop, when made
        unsigned char value;  // its first element, when made and not empty
    };
    const CropCase cases[] = {
        {INT_MIN, 0, 0, INT_MAX, 0, 0, false, Outcome::refused, 0, 0},
        {0, INT_MIN, 0, 0, INT_MAX, 0, false, Outcome::refused, 0, 0},
        {0, 0, INT_MIN, 0, 0, INT_MAX, true, Outcome::refused, 0, 0},
        {-65536, -65536, 0, 65535, 65535, 0, false, Outcome::refused, 0, 0},
        {INT_MAX, 0, 0, INT_MIN, 0, 0, false, Outcome::argument_error, 0, 0},
        {0, INT_MAX, 0, 0, INT_MAX - 2, 0, false, Outcome::argument_error, 0, 0},
        {INT_MAX, 0, 0, INT_MAX - 1, 0, 0, false, Outcome::made, 0, 0},
        {INT_MAX, 0, 0, INT_MAX, 0, 0, false, Outcome::made, 1, 0},
        {INT_MAX, 2, 1, INT_MAX, 2, 1, true, Outcome::made, 1, 23},
        {INT_MIN, 1, 0, INT_MIN + 1, 1, 0, true, Outcome::made, 2, 4},
    };
    const Tavik<unsigned char> image = counting_image();
    for (const CropCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.x0 << "," << c.y0 << "," << c.z0 << ")->(" << c.x1 << "," << c.y1
                                        << "," << c.z1 << ")");
        const auto crop = [&] { return image.get_crop(c.x0, c.y0, c.z0, 0, c.x1, c.y1, c.z1, 0, c.border); };
        if (c.outcome == Outcome::refused) {
            EXPECT_THROW(crop(), std::bad_alloc);
        } else if (c.outcome == Outcome::argument_error) {
            EXPECT_THROW(crop(), TavikArgumentException);
        } else {
            const Tavik<unsigned char> result = crop();
            EXPECT_EQ(result.width, c.width);
            if (c.width != 0) {
                EXPECT_EQ(result.data[0], c.value);
            }
        }
    }
}

// A sprite placed where its far edge lies past the largest coordinate, or
// at the smallest one, draws nothing and reads nothing outside itself.
TEST(SizeLimits, DrawsWhoseFarEdgeWraps) {
    const Tavik<unsigned char> sprite(4, 4, 1, 1, 200);
    const Tavik<unsigned char> mask(4, 4, 1, 1, 1);
    struct Position {
        int x, y, z, c;
    };
    for (const Position& p : {Position{INT_MAX - 1, 0, 0, 0}, Position{0, INT_MAX - 2, 0, 0},
                              Position{0, 0, INT_MAX, 0}, Position{0, 0, 0, INT_MAX}, Position{INT_MIN, 0, 0, 0},
                              Position{INT_MIN + 2, INT_MIN + 2, 0, 0}, Position{INT_MAX, INT_MAX, INT_MAX, INT_MAX}}) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y << "," << p.z << "," << p.c);
        for (const float opacity : {1.0f, 0.5f}) {
            Tavik<unsigned char> image = counting_image();
            image.draw_image(sprite, p.x, p.y, p.z, p.c, opacity);
            image.draw_image(sprite, mask, p.x, p.y, p.z, p.c, opacity);
            for (uint32_t i = 0; i < image.size(); ++i) ASSERT_EQ(image.data[i], i) << "element " << i;
        }
    }
}

// Targets far beyond 32 bits, given as sizes or as percentages, are refused
// before anything is allocated, and an image resized in place stays as it was.
TEST(SizeLimits, ResizesToHugeTargetsAreRefused) {
    struct ResizeCase {
        int width, height, depth, channels;
    };
    const Tavik<unsigned char> image = counting_image();
    for (const ResizeCase& c : {ResizeCase{INT_MAX, INT_MAX, -100, -100}, ResizeCase{-INT_MAX, -INT_MAX, -100, -100},
                                ResizeCase{INT_MIN, INT_MIN, INT_MIN, INT_MIN}, ResizeCase{65536, 65536, 1, 1},
                                ResizeCase{-100, -100, -100, INT_MAX}}) {
        SCOPED_TRACE(testing::Message() << c.width << "," << c.height << "," << c.depth << "," << c.channels);
        for (uint32_t mode = 0; mode <= 5; ++mode) {
            EXPECT_THROW(image.get_resize(c.width, c.height, c.depth, c.channels, mode), std::bad_alloc) << mode;
            Tavik<unsigned char> copy = image;
            EXPECT_THROW(copy.resize(c.width, c.height, c.depth, c.channels, mode), std::bad_alloc) << mode;
            EXPECT_EQ(copy.width, 4u);
            EXPECT_EQ(copy.data[23], 23);
        }
    }
    // Eight-byte elements: 2^31 of them are already too many bytes.
    Tavik<double> values(2, 2, 1, 1, 1.0);
    EXPECT_THROW(values.get_resize(65536, 32768), std::bad_alloc);
    EXPECT_THROW(values.resize(-3276800, -1638400), std::bad_alloc);
    EXPECT_EQ(values.width, 2u);
}

}  // namespace
}  // namespace tavik_library
