// Crops inside, across and beyond the edges, mirroring, and channel views.
#include <gtest/gtest.h>

#include <climits>
#include <new>
#include <vector>

#include "tavik/image/image.h"
#include "support/image_values.h"
#include "support/expect_message.h"

using namespace tavik_library;
using tavik_test::values_of;
using Image = Tavik<unsigned char>;
using Values = std::vector<unsigned char>;

namespace {

// Element i holds i + 1, so 0 in a crop can only come from outside.
Image counting(uint32_t w, uint32_t h, uint32_t d, uint32_t c) {
    // Elements are numbered in memory order, x fastest, then y, z and c. The byte cast would turn
    // i = 255 into 0, so the image has to stay below 256 elements; the largest one made here has 4
    // * 3 * 2 * 3 = 72.
    Image image(w, h, d, c);
    for (uint32_t i = 0; i < image.size(); ++i) image.data[i] = static_cast<unsigned char>(i + 1);
    return image;
}

// Plain reference: every element read on its own with the outside rule.
Values reference_crop(const Image& image, int x0, int y0, int z0, int c0, int x1, int y1, int z1, int c1,
                      bool border) {
    // The loops below nest with c outermost and x innermost, which is the planar memory order, so
    // the list compares directly with the elements of a crop. Both ends of each range are
    // included.
    Values out;
    // Clamps one coordinate to the nearest valid index and notes that it was outside: with n = 4,
    // p = -1 gives 0 and p = 4 gives 3. The flag is only ever set here, so one axis outside is
    // enough to mark the whole element. n must be at least 1.
    auto pick = [&](int p, uint32_t n, bool& outside) {
        if (p < 0 || p >= int(n)) {
            outside = true;
            return p < 0 ? 0 : int(n) - 1;
        }
        return p;
    };
    for (int c = c0; c <= c1; ++c)
        for (int z = z0; z <= z1; ++z)
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x) {
                    // Reset for each element, since pick() does not clear it.
                    bool outside = false;
                    const int sx = pick(x, image.width, outside), sy = pick(y, image.height, outside);
                    const int sz = pick(z, image.depth, outside), sc = pick(c, image.channels, outside);
                    // Without a border the element becomes 0; with one, the clamped coordinates
                    // already point at the nearest edge element, corners included.
                    out.push_back(outside && !border ? 0 : image.data[image.offset(sx, sy, sz, sc)]);
                }
    return out;
}

}  // namespace

// The plane form takes x0, y0, x1, y1 with inclusive ends. In rows of four, row 1 starts at 5, so
// columns 1 and 2 hold 6 and 7, and row 2 gives 10 and 11.
TEST(Crop, PlaneFormInsideAndAcrossTheLeftEdge) {
    const Image image = counting(4, 3, 1, 1);
    const Image inside = image.get_crop(1, 1, 2, 2);
    EXPECT_EQ(inside.width, 2u);
    EXPECT_EQ(inside.height, 2u);
    EXPECT_EQ(values_of(inside), Values({6, 7, 10, 11}));
    EXPECT_FALSE(inside.shared);

    // Columns -1 to 1 of the top row: the first lies outside and reads 0, or repeats the edge
    // value 1 when the border flag is set.
    EXPECT_EQ(values_of(image.get_crop(-1, 0, 1, 0)), Values({0, 1, 2}));
    EXPECT_EQ(values_of(image.get_crop(-1, 0, 0, 0, 1, 0, 0, 0, true)), Values({1, 1, 2}));
}

// Each box is cropped both ways and checked against reference_crop(), so the expected values come
// from a separate element-by-element rule and not from hand-written lists.
TEST(Crop, BoxesAcrossAndBeyondEveryEdgeMatchTheElementRule) {
    const Image image = counting(4, 3, 2, 3);
    struct Box {
        int x0, y0, z0, c0, x1, y1, z1, c1;
    };
    // The second box covers columns 2 to 6 of a four-wide image: five columns, of which two are
    // inside. The wholly outside box gives only zeros without a border, and only the last element,
    // 72, with one.
    const Box boxes[] = {
        {0, 0, 0, 0, 3, 2, 1, 2},      // the whole image
        {2, 1, 0, 0, 6, 4, 1, 2},      // past the right and bottom edges
        {-3, -2, 0, 0, 1, 0, 0, 0},    // before the left and top edges
        {-1, -1, -1, -1, 4, 3, 2, 3},  // one beyond every side on every axis
        {5, 4, 3, 4, 7, 5, 3, 4},      // wholly outside
        {1, 1, 1, 2, 1, 1, 1, 2},      // a single element
    };
    for (const Box& b : boxes) {
        for (bool border : {false, true}) {
            const Image crop = image.get_crop(b.x0, b.y0, b.z0, b.c0, b.x1, b.y1, b.z1, b.c1, border);
            // Height and depth are not compared by name; the lengths of the value lists still have
            // to agree, which fixes their product.
            EXPECT_EQ(crop.width, uint32_t(b.x1 - b.x0 + 1));
            EXPECT_EQ(crop.channels, uint32_t(b.c1 - b.c0 + 1));
            EXPECT_EQ(values_of(crop), reference_crop(image, b.x0, b.y0, b.z0, b.c0, b.x1, b.y1, b.z1, b.c1, border))
                << "box from x " << b.x0 << " y " << b.y0 << " z " << b.z0 << " c " << b.c0 << ", border " << border;
        }
    }
}

// A 3x3 box on a 2x2 image leaves one column and one row over. With the border on, the far corner
// is outside on both axes and repeats 4.
TEST(Crop, RightAndBottomOverhangIsZeroOrRepeatsTheEdge) {
    const Image image = counting(2, 2, 1, 1);  // 1 2 / 3 4
    EXPECT_EQ(values_of(image.get_crop(0, 0, 2, 2)), Values({1, 2, 0, 3, 4, 0, 0, 0, 0}));
    EXPECT_EQ(values_of(image.get_crop(0, 0, 0, 0, 2, 2, 0, 0, true)), Values({1, 2, 2, 3, 4, 4, 3, 4, 4}));
}

// A plain copy of a view is itself a view, so a crop of the whole image that merely copied the
// instance would alias the owner's buffer. The crop must own its elements even when nothing is cut
// away.
TEST(Crop, WholeCropOfAViewOwnsItsBuffer) {
    Image owner = counting(3, 2, 1, 1);
    const Image view(owner.data, 3, 2, 1, 1);
    const Image crop = view.get_crop(0, 0, 2, 1);
    EXPECT_FALSE(crop.shared);
    EXPECT_NE(crop.data, owner.data);
    EXPECT_EQ(values_of(crop), values_of(owner));
}

// Covers the order of the checks and the line between a refused box and an empty one: an end two
// or more before its start throws, while an end exactly one before it yields an empty image.
TEST(Crop, EmptyInstanceThenReversedBoxAreRefused) {
    const Image empty;
    const std::string empty_message =
        "Tavik<unsigned char>::get_crop() : Instance image (0,0,0,0," + pointer_text(nullptr) + ") is empty.";
    EXPECT_TAVIK_THROW(empty.get_crop(0, 0, 1, 1), TavikInstanceException, empty_message);
    // The instance check comes first, whatever the box.
    EXPECT_TAVIK_THROW(empty.get_crop(5, 0, 0, 0, 1, 0, 0, 0, false), TavikInstanceException, empty_message);

    const Image image = counting(4, 3, 1, 1);
    // The plane form fills z and c with 0, as the box in the message shows.
    EXPECT_TAVIK_THROW(image.get_crop(3, 0, 0, 0), TavikArgumentException,
                       "Tavik<unsigned char>::get_crop() : Invalid box (3,0,0,0)->(0,0,0,0), an end lies before "
                       "its start.");
    EXPECT_THROW(image.get_crop(0, 0, 0, 2, 0, 0, 0, 0, true), TavikArgumentException);
    EXPECT_THROW(image.get_crop(0, 3, 3, 1), TavikArgumentException);
    // INT_MIN - INT_MAX does not fit in an int; wrapped to 32 bits it is 1, which would pass for a
    // box two columns wide. The order of the ends must be judged without such a wrap.
    EXPECT_THROW(image.get_crop(INT_MAX, 0, INT_MIN, 0), TavikArgumentException);
    // An end just before its start is a box of no element: an empty crop.
    for (const Image& empty_crop : {image.get_crop(2, 0, 1, 2), image.get_crop(0, 0, 0, 1, 3, 2, 0, 0, true)}) {
        // The first box has 1 - 2 + 1 = 0 columns. The second is four columns wide but has no
        // channels, and its width must read 0 as well, because a zero in one dimension clears them
        // all.
        EXPECT_TRUE(empty_crop.is_empty());
        EXPECT_EQ(empty_crop.width, 0u);
        EXPECT_EQ(empty_crop.data, nullptr);
    }
}

TEST(Crop, BoxesTooLargeToAllocateAreRefusedWithoutWrapping) {
    const Image image = counting(2, 2, 1, 1);
    // A 2^32-wide box would wrap to width 0; 2^16 x 2^16 to a count of 0.
    EXPECT_THROW(image.get_crop(INT_MIN, 0, 0, 0, INT_MAX, 0, 0, 0, false), std::bad_alloc);
    // Each side, 65536, fits in 32 bits; only the product overflows, so checking the sides one by
    // one would not catch it.
    EXPECT_THROW(image.get_crop(0, 0, 0, 0, 65535, 65535, 0, 0, false), std::bad_alloc);
}

TEST(Mirror, ReversesEveryRowAlongX) {
    struct Case {
        Values row, mirrored;
    };
    // An odd length leaves its middle element in place, an even one has no middle, and a single
    // element is its own mirror.
    const Case cases[] = {{{1, 2, 3, 4, 5}, {5, 4, 3, 2, 1}}, {{1, 2, 3, 4}, {4, 3, 2, 1}}, {{7}, {7}}};
    for (const Case& c : cases) {
        Image image(uint32_t(c.row.size()), 1, 1, 1);
        std::copy(c.row.begin(), c.row.end(), image.data);
        EXPECT_EQ(values_of(image.mirror()), c.mirrored);
    }
    // Two rows in each of two planes: the elements turn round within their row, while rows and
    // planes keep their places.
    Image planes = counting(3, 2, 1, 2);
    EXPECT_EQ(values_of(planes.mirror()), Values({3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}));
    Image column = counting(1, 3, 1, 1);
    EXPECT_EQ(values_of(column.mirror()), Values({1, 2, 3}));
    // Unlike get_crop(), mirroring an empty image is not an error.
    Image empty;
    EXPECT_TRUE(empty.mirror().is_empty());
}

// A channel is one unbroken run of width * height * depth elements, here 4, so a view of channel 1
// can start at data + 4 without copying, and a write through it shows in the instance.
TEST(SharedChannels, ViewsShareTheInstanceBuffer) {
    Image image = counting(2, 2, 1, 3);
    Image green = image.get_shared_channel(1);
    EXPECT_TRUE(green.shared);
    EXPECT_EQ(green.data, image.data + 4);
    EXPECT_EQ(std::vector<uint32_t>({green.width, green.height, green.depth, green.channels}),
              std::vector<uint32_t>({2, 2, 1, 1}));
    EXPECT_EQ(values_of(green), Values({5, 6, 7, 8}));
    green.data[0] = 9;
    EXPECT_EQ(image.data[image.offset(0, 0, 0, 1)], 9);

    const Image last_two = image.get_shared_channels(1, 2);
    EXPECT_EQ(last_two.channels, 2u);
    EXPECT_EQ(last_two.data, image.data + 4);

    // Converting to float makes a separate image. The offset counts elements, not bytes: channel 2
    // starts at 2 * 4 = 8.
    Tavik<float> floats(image);
    const Tavik<float> blue = floats.get_shared_channel(2);
    EXPECT_TRUE(blue.shared);
    EXPECT_EQ(blue.data, floats.data + 8);
}

TEST(SharedChannels, RunsOutsideOrReversedAreRefused) {
    Image image = counting(2, 2, 1, 3);
    // Stricter than get_crop(): a run ending just before its start is refused here, not returned
    // as an empty image.
    EXPECT_TAVIK_THROW(image.get_shared_channels(2, 1), TavikArgumentException,
                       "Tavik<unsigned char>::get_shared_channels() : Cannot return a shared-memory subset "
                       "(0->1,0->1,0->0,2->1) from a (2,2,1,3) image.");
    // The single-channel form reports its error under the name of the run form.
    EXPECT_TAVIK_THROW(image.get_shared_channel(3), TavikArgumentException,
                       "Tavik<unsigned char>::get_shared_channels() : Cannot return a shared-memory subset "
                       "(0->1,0->1,0->0,3->3) from a (2,2,1,3) image.");
    Image empty;
    // The message prints each last index as the dimension minus one in unsigned arithmetic, so 0 -
    // 1 shows as 4294967295. The error is an argument exception here, not the instance exception
    // that get_crop() throws for an empty image.
    EXPECT_TAVIK_THROW(empty.get_shared_channel(0), TavikArgumentException,
                       "Tavik<unsigned char>::get_shared_channels() : Cannot return a shared-memory subset "
                       "(0->4294967295,0->4294967295,0->4294967295,0->0) from a (0,0,0,0) image.");
    Tavik<float> floats(image);
    EXPECT_TAVIK_THROW(floats.get_shared_channels(0, 3), TavikArgumentException,
                       "Tavik<float>::get_shared_channels() : Cannot return a shared-memory subset "
                       "(0->1,0->1,0->0,0->3) from a (2,2,1,3) image.");
}

TEST(SharedChannels, ARunWhoseOffsetWrapsIn32BitsIsRefused) {
    // 65536 x 65536 wraps to 0, so a run ending at channel 65536 would pass a
    // 32-bit offset check and reach past the buffer.
    Image image(65536, 1, 1, 1, 0);
    EXPECT_THROW(image.get_shared_channels(0, 65536), TavikArgumentException);
    // With the start offset wrapped to 0, this view would silently be channel 0.
    EXPECT_THROW(image.get_shared_channel(65536), TavikArgumentException);
}
