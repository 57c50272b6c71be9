// Construction, ownership, assignment, conversion and arithmetic of Tavik<T>.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <new>
#include <vector>

#include "tavik/image/image.h"
#include "support/expect_message.h"
#include "support/image_values.h"

using namespace tavik_library;
using tavik_test::row_of;
using tavik_test::values_of;
using Image = Tavik<unsigned char>;

namespace {

// Empty images have a single form: all dimensions zero, a null pointer and no shared flag. The
// tests use this for images that were never filled, were emptied by assign() or were moved from.
template <typename T>
void expect_empty(const Tavik<T>& image) {
    EXPECT_EQ(image.width, 0u);
    EXPECT_EQ(image.height, 0u);
    EXPECT_EQ(image.depth, 0u);
    EXPECT_EQ(image.channels, 0u);
    EXPECT_EQ(image.data, nullptr);
    EXPECT_FALSE(image.shared);
    EXPECT_TRUE(image.is_empty());
}

}  // namespace

// One zero dimension clears the others too, with or without a fill value.
TEST(ImageConstruction, AnyZeroDimensionGivesTheNormalisedEmptyImage) {
    expect_empty(Image(0, 5, 1, 3));
    expect_empty(Image(4, 5, 1, 0, 7));
    expect_empty(Tavik<double>(3, 0, 1, 1, 1.5));
    unsigned char buffer[4] = {};
    // The pointer forms follow the same rule: a zero depth drops a valid buffer, and a null
    // pointer drops valid dimensions, so neither result is marked shared.
    expect_empty(Image(buffer, 2, 2, 0, 1));
    expect_empty(Image(nullptr, 2, 2, 1, 1));
}

TEST(ImageConstruction, ValueFillsEveryElementAndLayoutIsPlanar) {
    Tavik<double> image(2, 2, 1, 3, 0.5);
    EXPECT_EQ(values_of(image), std::vector<double>(12, 0.5));
    // A zero value is a byte fill of zeros: -0.0 comes out as +0.0.
    const Tavik<double> zeros(2, 1, 1, 1, -0.0);
    // The sign bit has to be tested, because -0.0 == 0.0 holds and an ordinary comparison would
    // not see the difference.
    EXPECT_FALSE(std::signbit(zeros.data[0]));
    EXPECT_FALSE(std::signbit(zeros.data[1]));
    // The offset is x + width * (y + height * (z + depth * c)), here 1 + 2 * (0 + 2 * (0 + 1 * 2))
    // = 9.
    EXPECT_EQ(image.offset(1, 0, 0, 2), 9u);
    EXPECT_EQ(image.offset(1, 1, 0, 0), 3u);
    Tavik<unsigned char> volume(3, 2, 4, 2);
    // The last element of the volume: 2 + 3 * 15 = 47, one less than the size of 48.
    EXPECT_EQ(volume.offset(2, 1, 3, 1), 2u + 3 * (1 + 2 * (3 + 4 * 1)));
    EXPECT_EQ(volume.size(), 48u);
}

TEST(ImageConstruction, RequestsThatDoNotFitIn32BitsAreRefusedAsAllocationFailures) {
    struct Case {
        uint32_t w, h, d, c;
    };
    // The last case multiplies to 2^64, which wraps to 0 even in a 64-bit count, so a single check
    // after the whole product would miss it.
    const Case unsigned_char_cases[] = {
        {65536, 65536, 1, 1},        // 2^32 elements
        {4294967295u, 2, 1, 1},      // product wraps to a small number
        {65536, 65536, 65536, 65536},
    };
    for (const Case& c : unsigned_char_cases) {
        EXPECT_THROW(Image(c.w, c.h, c.d, c.c), std::bad_alloc) << c.w << "x" << c.h;
        // A new image for each case shows that a refused assign() throws before it touches the old
        // buffer or dimensions.
        Image image(2, 2, 1, 1, 9);
        EXPECT_THROW(image.assign(c.w, c.h, c.d, c.c), std::bad_alloc);
        EXPECT_EQ(values_of(image), std::vector<unsigned char>(4, 9)) << "image must stay unchanged";
    }
    // 2^30 four-byte elements are 2^32 bytes; 2^29 eight-byte ones likewise.
    EXPECT_THROW(Tavik<double>(1u << 29, 1, 1, 1, 0.0), std::bad_alloc);
    EXPECT_THROW(Tavik<float>(1u << 15, 1u << 15, 1, 1), std::bad_alloc);
    // A conversion counts the bytes of its own type: 2^30 bytes as a view
    // (nothing is read before the refusal) would be 2^32 bytes as int.
    unsigned char byte = 0;
    // The view claims 2^30 elements over a single byte. That is accepted because a view allocates
    // nothing, but its elements must not be read.
    const Image huge_view(&byte, 1u << 15, 1u << 15, 1, 1);
    // The extra parentheses matter: without them the statement would declare a new variable named
    // huge_view, and nothing would be converted or thrown.
    EXPECT_THROW((Tavik<int>(huge_view)), std::bad_alloc);
    EXPECT_THROW((Tavik<float>(huge_view)), std::bad_alloc);
}

// Copying keeps the kind of ownership: an owner yields a second buffer, a view yields another view
// of the same memory. get_owned_copy() is the way to get separate elements from a view.
TEST(ImageCopy, OwningCopyOwnsViewCopyIsAViewOwnedCopyAlwaysOwns) {
    Image owner = row_of({1, 2, 3});
    Image copy(owner);
    EXPECT_FALSE(copy.shared);
    EXPECT_NE(copy.data, owner.data);
    EXPECT_EQ(values_of(copy), values_of(owner));

    {
        // The inner block destroys both views and the owned copy before the owner's values are
        // checked again.
        Image view(owner.data, 3, 1, 1, 1);
        Image view_copy(view);
        EXPECT_TRUE(view_copy.shared);
        EXPECT_EQ(view_copy.data, owner.data);
        Image owned = view.get_owned_copy();
        EXPECT_FALSE(owned.shared);
        EXPECT_NE(owned.data, owner.data);
        owned.data[0] = 99;
        EXPECT_EQ(owner.data[0], 1);
    }
    EXPECT_EQ(values_of(owner), (std::vector<unsigned char>{1, 2, 3})) << "views must not free the owner's buffer";
    expect_empty(Image().get_owned_copy());
}

// Reading the source after the move is deliberate: the class leaves it in the normal empty form,
// so its destructor has no buffer to free a second time.
TEST(ImageCopy, MoveTakesOverTheBufferOrTheViewAndEmptiesTheSource) {
    Image owner = row_of({1, 2, 3});
    unsigned char* buffer = owner.data;
    Image moved(std::move(owner));
    EXPECT_EQ(moved.data, buffer);
    EXPECT_FALSE(moved.shared);
    expect_empty(owner);

    Image view(moved.data, 3, 1, 1, 1);
    Image moved_view(std::move(view));
    // The shared flag travels with the pointer. If it were lost, both moved and moved_view would
    // free the same buffer.
    EXPECT_TRUE(moved_view.shared);
    EXPECT_EQ(moved_view.data, buffer);
    expect_empty(view);
    EXPECT_EQ(values_of(moved), (std::vector<unsigned char>{1, 2, 3}));
}

TEST(ImageAssign, OwningImageReshapesInPlaceOrReallocates) {
    Image image(3, 4, 1, 1);
    for (uint32_t i = 0; i < 12; ++i) image.data[i] = static_cast<unsigned char>(i);
    unsigned char* buffer = image.data;
    // 3 * 4 and 2 * 6 are both 12 elements, so only the dimensions change; buffer and contents
    // stay.
    image.assign(2, 6, 1, 1);
    EXPECT_EQ(image.data, buffer);
    EXPECT_EQ(image.width, 2u);
    EXPECT_EQ(image.height, 6u);
    EXPECT_EQ(image.data[11], 11);
    // 25 elements do not match the 12 held, so only the new size is checked, not what the elements
    // contain.
    image.assign(5, 5, 1, 1);
    EXPECT_EQ(image.size(), 25u);
    image.assign(0, 5, 1, 1);
    expect_empty(image);
    image.assign(2, 1, 1, 1, 42);
    EXPECT_EQ(values_of(image), (std::vector<unsigned char>{42, 42}));
}

// A view cannot replace memory that belongs to another image. A request for the same count is
// accepted without reshaping the view, and a different count throws and changes nothing.
TEST(ImageAssign, ViewKeepsItsShapeForTheSameCountAndRefusesAnother) {
    Image owner(3, 4, 1, 1, 5);
    Image view(owner.data, 3, 4, 1, 1);
    view.assign(2, 6, 1, 1);
    EXPECT_EQ(view.width, 3u);
    EXPECT_EQ(view.height, 4u);
    // 4 * 4 = 16 elements are asked of a view of 12.
    EXPECT_TAVIK_THROW(view.assign(4, 4, 1, 1), TavikArgumentException,
                       "Tavik<unsigned char>::assign() : Cannot assign image (4,4,1,1) to shared instance image "
                       "(3,4,1,1," + pointer_text(owner.data) + ").");
    EXPECT_EQ(view.data, owner.data);
    EXPECT_EQ(view.width, 3u);

    // assign() without arguments detaches the view and leaves the owner's elements alone.
    view.assign();
    expect_empty(view);
    EXPECT_EQ(values_of(owner), std::vector<unsigned char>(12, 5));
}

TEST(ImageAssign, DoubleAssignFromPointerCopiesOrEmpties) {
    const double values[4] = {1, 2, 3, 4};
    Tavik<double> image;
    image.assign(values, 2, 2, 1, 1);
    EXPECT_EQ(values_of(image), (std::vector<double>{1, 2, 3, 4}));
    EXPECT_NE(image.data, values);
    // The null pointer decides the result, even though the dimensions given are not zero.
    image.assign(static_cast<const double*>(nullptr), 2, 2, 1, 1);
    expect_empty(image);
}

TEST(ImageAssign, PointerFormAdoptsAViewOrCopies) {
    unsigned char buffer[6] = {1, 2, 3, 4, 5, 6};
    Image image(4, 4, 1, 1, 0);
    // With the last argument true the image gives up its own 16 elements and becomes a view of the
    // caller's array, which must then outlive that use.
    image.assign(buffer, 3, 2, 1, 1, true);
    EXPECT_TRUE(image.shared);
    EXPECT_EQ(image.data, buffer);
    // The image is a view of this same array at this point. The copying form makes it an owner
    // with a new buffer instead of writing through the view.
    image.assign(buffer, 3, 2, 1, 1, false);
    EXPECT_FALSE(image.shared);
    EXPECT_NE(image.data, buffer);
    EXPECT_EQ(values_of(image), (std::vector<unsigned char>{1, 2, 3, 4, 5, 6}));
    // A copy of the image's own buffer reads it before the old buffer goes.
    image.assign(image.data + 1, 5, 1, 1, 1, false);
    EXPECT_EQ(values_of(image), (std::vector<unsigned char>{2, 3, 4, 5, 6}));
    image.assign(static_cast<unsigned char*>(nullptr), 3, 2, 1, 1, true);
    expect_empty(image);
}

TEST(ImageAssign, CopyAssignmentKeepsTheBufferForTheSameCountAndViewsStayViews) {
    Image source = row_of({7, 8, 9, 10});
    // The target is 2x2 and the source 4x1. The counts agree, so the target keeps its buffer but
    // takes over the source's shape.
    Image target(2, 2, 1, 1, 0);
    unsigned char* buffer = target.data;
    target = source;
    EXPECT_EQ(target.data, buffer);
    EXPECT_EQ(target.width, 4u);
    EXPECT_EQ(values_of(target), values_of(source));

    Image owner(2, 2, 1, 1, 0);
    Image view(owner.data, 2, 2, 1, 1);
    // Assigning to a view writes through to the owner. The view stays 2x2 although the source is
    // 4x1.
    view = source;
    EXPECT_EQ(view.width, 2u) << "a view keeps its own dimensions";
    EXPECT_EQ(values_of(owner), (std::vector<unsigned char>{7, 8, 9, 10}));
    // Two elements cannot fill a view of four, so the assignment is refused.
    EXPECT_THROW(view = row_of({1, 2}), TavikArgumentException);

    target = Image();
    expect_empty(target);
    target = source;
    // Self-assignment must leave the elements as they are.
    target = target;
    EXPECT_EQ(values_of(target), values_of(source));
}

TEST(ImageAssign, MoveAssignmentTakesOverOwnedBuffersAndCopiesIntoViews) {
    Image source = row_of({1, 2, 3});
    unsigned char* buffer = source.data;
    Image target;
    target = std::move(source);
    EXPECT_EQ(target.data, buffer);
    expect_empty(source);
    Image owner(3, 1, 1, 1, 0);
    Image view(owner.data, 3, 1, 1, 1);
    // A view on the left does not take the moved buffer; the elements are copied into the memory
    // it already points to, so the owner sees them.
    view = std::move(target);
    EXPECT_EQ(view.data, owner.data);
    EXPECT_EQ(values_of(owner), (std::vector<unsigned char>{1, 2, 3}));
    // An owning image assigned a view keeps owning: it copies.
    Image copier(1, 1, 1, 1, 0);
    // Taking over the temporary's pointer would leave copier depending on the lifetime of owner,
    // so the elements are copied although the right-hand side is an rvalue.
    copier = Image(owner.data, 3, 1, 1, 1);
    EXPECT_FALSE(copier.shared);
    EXPECT_NE(copier.data, owner.data);
    EXPECT_EQ(values_of(copier), (std::vector<unsigned char>{1, 2, 3}));
}

TEST(ImageAssign, AssigningAViewOfTheImageItselfReadsItBeforeTheBufferGoes) {
    // Keeping one channel of a colour image: the view points into the
    // buffer that the assignment replaces.
    Image colour = row_of({1, 2, 3, 4, 5, 6});
    // Reshaped in place, the six elements become three channels of two: {1, 2}, {3, 4} and {5, 6}.
    // Channel 1 is therefore {3, 4}.
    colour.assign(2, 1, 1, 3);
    colour = colour.get_shared_channel(1);
    EXPECT_FALSE(colour.shared);
    EXPECT_EQ(colour.channels, 1u);
    EXPECT_EQ(values_of(colour), (std::vector<unsigned char>{3, 4}));

    Image bytes = row_of({1, 2, 3, 4, 5, 6});
    // This view starts two elements into the buffer that the next assignment replaces. Freeing
    // that buffer before copying would leave the view reading released memory.
    const Image tail(bytes.data + 2, 4, 1, 1, 1);
    bytes = tail;
    EXPECT_EQ(values_of(bytes), (std::vector<unsigned char>{3, 4, 5, 6}));

    Tavik<double> doubles = Tavik<double>::make_vector(1.5, 2.5, 3.5);
    // The same overlap through the pointer form, for another pixel type.
    doubles.assign(doubles.data + 1, 2, 1, 1, 1);
    EXPECT_EQ(values_of(doubles), (std::vector<double>{2.5, 3.5}));
}

// Two owners simply exchange buffers and shapes. When one side is a view, swap() is not an
// exchange: the owner's elements are copied into the view and the owner keeps its values.
TEST(ImageSwap, SameOwnershipExchangesMixedOwnershipCopiesIntoTheView) {
    Image a = row_of({1, 2});
    Image b = row_of({3, 4, 5});
    unsigned char* a_buffer = a.data;
    a.swap(b);
    EXPECT_EQ(b.data, a_buffer);
    EXPECT_EQ(a.width, 3u);

    Image owner(3, 1, 1, 1, 0);
    Image view(owner.data, 3, 1, 1, 1);
    Image values = row_of({6, 7, 8});
    view.swap(values);
    EXPECT_EQ(values_of(owner), (std::vector<unsigned char>{6, 7, 8}));
    EXPECT_EQ(values_of(values), (std::vector<unsigned char>{6, 7, 8}));
    // Changing one value first makes the second copy visible, now with the owning image as the
    // receiver of the call.
    values.data[0] = 1;
    values.swap(view);
    EXPECT_EQ(owner.data[0], 1) << "either order copies into the view";
    Image too_short = row_of({1});
    // The refusal is reported under the name assign() and gives the owning image's shape first,
    // even though swap() was called on that image.
    EXPECT_TAVIK_THROW(too_short.swap(view), TavikArgumentException,
                       "Tavik<unsigned char>::assign() : Cannot assign image (1,1,1,1) to shared instance image "
                       "(3,1,1,1," + pointer_text(owner.data) + ").");
    EXPECT_EQ(values_of(owner), (std::vector<unsigned char>{1, 7, 8}));
}

TEST(ImageFill, ThreeValueFillCyclesInMemoryOrder) {
    struct Case {
        uint32_t count;
        std::vector<unsigned char> expected;
    };
    // The counts leave one element over, two over, less than one full cycle, and none over.
    const Case cases[] = {{4, {1, 2, 3, 1}}, {5, {1, 2, 3, 1, 2}}, {2, {1, 2}}, {6, {1, 2, 3, 1, 2, 3}}};
    for (const Case& c : cases) {
        Image image(c.count, 1, 1, 1);
        image.fill(1, 2, 3);
        EXPECT_EQ(values_of(image), c.expected) << c.count;
    }
    Image empty;
    // Filling an empty image does nothing, and fill() returns something that further calls can be
    // chained to.
    empty.fill(1, 2, 3).fill(4);
    expect_empty(empty);

    // make_vector() builds a column, one wide and three high, so the second value is at y = 1.
    Image vector = Image::make_vector(10, 20, 30);
    EXPECT_EQ(vector.width, 1u);
    EXPECT_EQ(vector.height, 3u);
    EXPECT_EQ(vector.data[vector.offset(0, 1, 0, 0)], 20);
    Tavik<double> colour = Tavik<double>::make_vector(255, 100, 50);
    EXPECT_EQ(values_of(colour), (std::vector<double>{255, 100, 50}));
}

TEST(ImageConversion, ValuesKeptRoundedOrWrapped) {
    Tavik<int> ints(4, 1, 1, 1);
    // Conversion to bytes keeps the low 8 bits: 300 - 256 = 44, 256 becomes 0 and -1 becomes 255.
    const int int_values[] = {300, 256, -1, 7};
    std::copy(std::begin(int_values), std::end(int_values), ints.data);
    EXPECT_EQ(values_of(Image(ints)), (std::vector<unsigned char>{44, 0, 255, 7}));
    // Four elements again, now as 1x2x1x2, to show that a conversion carries over all four
    // dimensions.
    ints.assign(1, 2, 1, 2);
    const Image reshaped(ints);
    EXPECT_EQ(std::vector<uint32_t>({reshaped.width, reshaped.height, reshaped.depth, reshaped.channels}),
              std::vector<uint32_t>({1, 2, 1, 2}));
    EXPECT_FALSE(reshaped.shared);

    Image bytes = row_of({0, 128, 255});
    EXPECT_EQ(values_of(Tavik<int>(bytes)), (std::vector<int>{0, 128, 255}));
    EXPECT_EQ(values_of(Tavik<float>(bytes)), (std::vector<float>{0, 128, 255}));

    Tavik<double> doubles(2, 1, 1, 1);
    doubles.data[0] = 0.1;
    // 1e300 is beyond the range of float and converts to infinity.
    doubles.data[1] = 1e300;
    Tavik<float> floats(doubles);
    EXPECT_EQ(floats.data[0], 0.1f);
    EXPECT_TRUE(std::isinf(floats.data[1]));
    expect_empty(Tavik<float>(Image()));
}

TEST(ImageArithmetic, SubtractionTruncatesWrapsAndPairsByLinearIndex) {
    Image image = row_of({10, 200, 5});
    Tavik<float> operand(1, 2, 1, 1);  // another shape: only linear indices count
    operand.data[0] = 20.5f;
    operand.data[1] = 0.25f;
    // 10 - 20.5 = -10.5 truncates to -10 and wraps to 246; 200 - 0.25 = 199.75 truncates to 199.
    // The third element has no partner in the operand and stays 5.
    image -= operand;
    EXPECT_EQ(values_of(image), (std::vector<unsigned char>{246, 199, 5}));

    Image big = row_of({0, 255, 100});
    Tavik<float> extremes(3, 1, 1, 1);
    extremes.data[0] = -300.0f;  // difference 300 keeps its low 8 bits: 44
    extremes.data[1] = 1e30f;    // far beyond any integer type: still defined
    extremes.data[2] = std::numeric_limits<float>::quiet_NaN();
    big -= extremes;
    EXPECT_EQ(big.data[0], 44);
    EXPECT_EQ(big.data[1], 255) << "255 - 1e30 is 255 modulo 256: 1e30f is a multiple of 256";
    // A NaN difference is stored as 0.
    EXPECT_EQ(big.data[2], 0);

    // The difference is exact before it is truncated: a tiny fraction still
    // takes 255 - 1e-30 below 255, and 0 - 1e-30 truncates toward zero.
    struct Case {
        unsigned char value;
        float operand;
        unsigned char expected;
    };
    // 3 - 3.75 = -0.75 truncates to 0, while 3 - 4.25 = -1.25 becomes -1 and wraps to 255. 200 -
    // 100000.5 truncates to -99800, and adding 390 * 256 = 99840 gives 40. For the first case,
    // plain float or double arithmetic would round 255 - 1e-30 back to 255.
    const Case cases[] = {{255, 1e-30f, 254}, {0, 1e-30f, 0}, {0, -1e-30f, 0}, {7, -0.5f, 7},
                          {3, 3.75f, 0}, {3, 4.25f, 255}, {200, 100000.5f, 40}};
    for (const Case& c : cases) {
        Image one(1, 1, 1, 1, c.value);
        Tavik<float> operand(1, 1, 1, 1);
        operand.data[0] = c.operand;
        one -= operand;
        // Compared as int so that a failure prints numbers and not characters.
        EXPECT_EQ(int(one.data[0]), int(c.expected)) << int(c.value) << " - " << c.operand;
    }
}

TEST(ImageArithmetic, MultiplyRoundsToFloatAndPairsByLinearIndex) {
    Tavik<float> image(3, 1, 1, 1);
    image.data[0] = 2;
    image.data[1] = 3;
    image.data[2] = 4;
    // The operand has two elements, so the products are 2 * 3 and 3 * 4, and the third element
    // keeps its value.
    image.multiply(row_of({3, 4}));
    EXPECT_EQ(values_of(image), (std::vector<float>{6, 12, 4}));
}

TEST(ImageArithmetic, DivisionByIntTruncatesAndByFloatRounds) {
    Image image = row_of({3, 255});
    // The type of the divisor picks the type of the result: an int divisor gives an int image with
    // truncated quotients, a float divisor gives a float image.
    EXPECT_EQ(values_of(image / 2), (std::vector<int>{1, 127}));
    EXPECT_EQ(values_of(image / 1.5f), (std::vector<float>{2, 170}));
    expect_empty(Image() / 2);
    EXPECT_TAVIK_THROW(image / 0, TavikArgumentException, "Tavik<unsigned char>::operator/() : Division by zero.");
    // Every byte by divisors of both signs, small and large, as int division gives it.
    Image bytes(256, 1, 1, 1);
    for (uint32_t v = 0; v < 256; ++v) bytes.data[v] = uint8_t(v);
    // The expected values come from the language's own division, which truncates toward zero: 6 /
    // -7 is 0 and 7 / -7 is -1. INT_MIN is a special case because its magnitude does not fit in an
    // int.
    for (const int divisor : {1, -1, 2, 3, -7, 255, 256, INT_MIN, INT_MAX}) {
        std::vector<int> expected(256);
        for (int v = 0; v < 256; ++v) expected[size_t(v)] = v / divisor;
        EXPECT_EQ(values_of(bytes / divisor), expected) << "divisor " << divisor;
    }
}

// These names are also the ones that appear in the exception messages, such as "Tavik<unsigned
// char>::assign()", so changing one changes those texts.
TEST(ImageTypeNames, NameEveryPixelType) {
    EXPECT_STREQ(Tavik<unsigned char>::type_name(), "unsigned char");
    EXPECT_STREQ(Tavik<int>::type_name(), "int");
    EXPECT_STREQ(Tavik<float>::type_name(), "float");
    EXPECT_STREQ(Tavik<double>::type_name(), "double");
}
