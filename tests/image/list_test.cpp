// TavikList: the capacity rule, copies that own their images, both insert forms.
#include <gtest/gtest.h>

#include <new>
#include <utility>
#include <vector>

#include "tavik/image/list.h"
#include "support/expect_message.h"

using namespace tavik_library;
using Image = Tavik<unsigned char>;
using List = TavikList<unsigned char>;

namespace {

// A 1 x 1 x 1 x 1 image holding `value`: list contents are told apart by it.
Image dot(unsigned char value) { return Image(1, 1, 1, 1, value); }

// Reduces a list to one number per slot: the first byte of its image, or -1 for an empty image,
// which has no byte to read. The result is int so that -1 cannot be mistaken for a pixel. The walk
// stops at size, so slots left beyond the end are not seen.
std::vector<int> values_of(const List& list) {
    std::vector<int> values;
    for (uint32_t i = 0; i < list.size; ++i) {
        values.push_back(list.data[i].is_empty() ? -1 : list.data[i].data[0]);
    }
    return values;
}

// Appends one image at a time, so the capacity comes from insertion and its doubling: two values
// fill an array of 2, while three leave one free slot in an array of 4. Tests that need a full or
// a roomy list depend on this.
List list_of(std::vector<unsigned char> values) {
    List list;
    for (unsigned char value : values) list.insert(dot(value), list.size);
    return list;
}

}  // namespace

TEST(ListAssign, CapacityGrowsToPowersOfTwoAndShrinksOnlyWhenMostlyUnused) {
    List list;
    // The steps share one list, so each capacity depends on the one before. Two of 8 slots is
    // exactly a quarter and keeps the array, one of 8 is less and reallocates to 1; likewise 4 of
    // 16 stays, and 3 of 16 drops to 4.
    const std::vector<std::pair<uint32_t, uint32_t>> steps = {{5, 8}, {2, 8}, {1, 1}, {9, 16}, {4, 16}, {3, 4}};
    for (auto [n, capacity] : steps) {
        list.assign(n);
        EXPECT_EQ(list.size, n);
        EXPECT_EQ(list.capacity, capacity) << "after assign(" << n << ")";
        EXPECT_NE(list.data, nullptr);
    }
    // Zero is no ordinary shrink: the array itself is released and the pointer becomes null.
    list.assign(0);
    EXPECT_EQ(list.size, 0u);
    EXPECT_EQ(list.capacity, 0u);
    EXPECT_EQ(list.data, nullptr);
    EXPECT_TRUE(list.is_empty());

    // No 32-bit power of two holds more than 2^31 slots: refused, list unchanged.
    list.assign(3);
    EXPECT_THROW(list.assign(0x80000001u), std::bad_alloc);
    EXPECT_EQ(list.size, 3u);
    EXPECT_EQ(list.capacity, 4u);
}

TEST(ListAssign, ShrinkingWithinTheArrayKeepsTheImages) {
    List list = list_of({1, 2, 3, 4});
    // Four images fill an array of 4, and going down to 2 leaves it half used, so the same pointer
    // must come back.
    Image* array = list.data;
    list.assign(2);
    EXPECT_EQ(list.data, array);
    EXPECT_EQ(values_of(list), (std::vector<int>{1, 2}));
    // Growing again brings the third slot back with its old image: assign neither clears the slots
    // it drops nor those it regains.
    list.assign(3);
    EXPECT_EQ(values_of(list), (std::vector<int>{1, 2, 3}));
}

TEST(ListAssign, SizedFormGivesOwnedImagesOrAnEmptyList) {
    List list;
    // The count comes first, then width, height, depth and channels of each image.
    list.assign(3, 4, 2, 1, 3);
    ASSERT_EQ(list.size, 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        const Image& image = list.data[i];
        EXPECT_EQ(std::vector<uint32_t>({image.width, image.height, image.depth, image.channels}),
                  std::vector<uint32_t>({4, 2, 1, 3}));
        EXPECT_FALSE(image.shared);
    }
    // Each row has one zero, in the count, the depth or the channels, and each must give an empty
    // list with no array.
    for (auto dims : std::vector<std::vector<uint32_t>>{{0, 4, 2, 1, 3}, {3, 4, 0, 1, 3}, {3, 4, 2, 1, 0}}) {
        list.assign(dims[0], dims[1], dims[2], dims[3], dims[4]);
        EXPECT_EQ(list.data, nullptr);
        EXPECT_EQ(list.capacity, 0u);
    }
}

TEST(ListAssign, SizedFormDetachesASlotThatWasAView) {
    Image outside(2, 2, 1, 1, 7);
    List list;
    list.insert(outside, 0, true);
    // The new shape has 4 values, just as many as the 2 x 2 view already in the slot. Matching
    // sizes must not lead to the borrowed buffer being reused, or the fill below would write into
    // `outside`.
    list.assign(1, 4, 1, 1, 1);
    EXPECT_FALSE(list.data[0].shared);
    EXPECT_NE(list.data[0].data, outside.data);
    EXPECT_EQ(list.data[0].width, 4u);
    list.data[0].fill(9);
    EXPECT_EQ(outside.data[0], 7);
}

TEST(ListInsert, CapacityDoublesWhenFull) {
    List list;
    std::vector<uint32_t> capacities;
    // The third insertion doubles 2 to 4, the fourth takes the slot that left free, and the fifth
    // doubles again to 8.
    for (int i = 0; i < 5; ++i) {
        list.insert(dot(i), list.size);
        capacities.push_back(list.capacity);
    }
    EXPECT_EQ(capacities, (std::vector<uint32_t>{1, 2, 4, 4, 8}));
}

TEST(ListInsert, PositionsAppendPrependAndInsertInside) {
    struct Case {
        std::vector<unsigned char> before;
        uint32_t position;
        std::vector<int> expected;
    };
    // {1, 2} fills its array, so inserting reallocates; {1, 2, 3} has room.
    const std::vector<Case> cases = {
        {{1, 2}, 0, {9, 1, 2}},       {{1, 2}, 1, {1, 9, 2}},       {{1, 2}, 2, {1, 2, 9}},
        {{1, 2, 3}, 0, {9, 1, 2, 3}}, {{1, 2, 3}, 1, {1, 9, 2, 3}}, {{1, 2, 3}, 3, {1, 2, 3, 9}},
    };
    for (const Case& c : cases) {
        List list = list_of(c.before);
        list.insert(dot(9), c.position);
        EXPECT_EQ(values_of(list), c.expected) << "position " << c.position;
    }
}

TEST(ListInsert, ReusesASlotLeftBeyondTheEnd) {
    List list = list_of({1, 2, 3, 4});
    // The array keeps its four slots, so the two beyond the end still hold the images 3 and 4. The
    // insertion moves 2 into the slot of 3, whose old image must not show up in the result.
    list.assign(2);
    list.insert(dot(9), 0);
    EXPECT_EQ(values_of(list), (std::vector<int>{9, 1, 2}));
    EXPECT_EQ(list.capacity, 4u);
}

TEST(ListInsert, PositionBeyondTheEndThrowsAndLeavesTheListUnchanged) {
    List list = list_of({1, 2});
    // A position equal to the size appends, so with two elements 3 is the first one refused.
    EXPECT_TAVIK_THROW(list.insert(dot(5), 3), TavikArgumentException,
                       "TavikList<unsigned char>::insert() : Can't insert at position 3 into a list with 2 elements");
    EXPECT_EQ(values_of(list), (std::vector<int>{1, 2}));
    // The list form reports the position it was given and the size before anything was inserted,
    // and leaves no partial insertion behind.
    EXPECT_TAVIK_THROW(list.insert(list_of({5}), 7), TavikArgumentException,
                       "TavikList<unsigned char>::insert() : Can't insert at position 7 into a list with 2 elements");
    EXPECT_EQ(values_of(list), (std::vector<int>{1, 2}));
}

TEST(ListInsert, SharedMakesAViewOtherwiseACopy) {
    Image image(2, 1, 1, 1, 5);
    List list;
    // insert returns the list, so the second call already sees one element and position 1 appends.
    list.insert(image, 0, true).insert(image, 1, false);
    EXPECT_TRUE(list.data[0].shared);
    EXPECT_EQ(list.data[0].data, image.data);
    list.data[0].data[1] = 8;
    EXPECT_EQ(image.data[1], 8);

    EXPECT_FALSE(list.data[1].shared);
    // The copy took its values before this write, and the image keeps its 5.
    list.data[1].data[0] = 3;
    EXPECT_EQ(image.data[0], 5);

    // An empty image gives an empty, independent slot even when shared.
    list.insert(Image(), 0, true);
    EXPECT_TRUE(list.data[0].is_empty());
    // With no buffer to borrow, the slot is not marked as shared.
    EXPECT_FALSE(list.data[0].shared);
}

TEST(ListInsert, AnImageOfTheListItselfIsCopiedCorrectly) {
    // Full list (capacity 2): the insertion reallocates the array the image is in.
    List full = list_of({1, 2});
    full.insert(full.data[0], 0);
    EXPECT_EQ(values_of(full), (std::vector<int>{1, 1, 2}));
    // With room: the image is moved up one slot by the insertion itself.
    List roomy = list_of({1, 2, 3});
    roomy.insert(roomy.data[1], 0);
    EXPECT_EQ(values_of(roomy), (std::vector<int>{2, 1, 2, 3}));
    // The original now sits in slot 2. Equal values alone would not reveal two slots using one
    // buffer, so the pointers are compared.
    EXPECT_NE(roomy.data[0].data, roomy.data[2].data);
}

TEST(ListInsert, ListFormInsertsCopiesInOrder) {
    List list = list_of({1, 2});
    List other = list_of({7, 8});
    list.insert(other, 1);
    EXPECT_EQ(values_of(list), (std::vector<int>{1, 7, 8, 2}));
    EXPECT_NE(list.data[1].data, other.data[0].data);

    List self = list_of({1, 2});
    // The source grows while it is being read. The images inserted must be the two present before
    // the call, not copies made during it.
    self.insert(self, 0);
    EXPECT_EQ(values_of(self), (std::vector<int>{1, 2, 1, 2}));

    // An empty list checks no position.
    list.insert(List(), 100);
    EXPECT_EQ(values_of(list), (std::vector<int>{1, 7, 8, 2}));
}

TEST(ListCopy, CopiesOwnTheirImagesEvenOfViews) {
    Image outside(3, 1, 1, 1, 4);
    List list;
    // One slot of each kind: a view, an empty image and an image that owns its buffer.
    list.insert(outside, 0, true).insert(Image(), 1).insert(dot(6), 2);

    List constructed(list);
    // The target starts with five images of its own, so assignment has to replace existing slots
    // and reduce the size, which the copy constructor never does.
    List assigned = list_of({1, 2, 3, 4, 5});
    assigned = list;
    for (const List* copy : {&constructed, &assigned}) {
        ASSERT_EQ(copy->size, 3u);
        EXPECT_FALSE(copy->data[0].shared);
        EXPECT_NE(copy->data[0].data, outside.data);
        EXPECT_EQ(copy->data[0].width, 3u);
        EXPECT_TRUE(copy->data[1].is_empty());
        EXPECT_EQ(values_of(*copy), (std::vector<int>{4, -1, 6}));
    }
    // Writing through a copy must not reach the image that the source list only views.
    constructed.data[0].data[0] = 9;
    EXPECT_EQ(outside.data[0], 4);
}

TEST(ListCopy, SelfAssignmentLeavesTheListUnchanged) {
    List list = list_of({1, 2, 3});
    // Comparing the pointer as well as the values shows that self-assignment keeps the buffer
    // instead of copying it anew.
    const unsigned char* buffer = list.data[1].data;
    List& alias = list;
    list = alias;
    EXPECT_EQ(values_of(list), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(list.data[1].data, buffer);
}
