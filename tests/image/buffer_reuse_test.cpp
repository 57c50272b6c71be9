// The one large buffer kept for reuse: only for the very size and type it
// was made for, one at a time, given back by tavik::release_memory(), and
// safe when threads free and make large images at once.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "tavik/image/buffer_cache_p.h"
#include "tavik/image/image.h"
#include "tavik/image/memory.h"

using namespace tavik_library;

namespace {

constexpr size_t large = detail::cached_buffer_least_bytes;

class BufferReuse : public ::testing::Test {
protected:
    void SetUp() override { tavik::release_memory(); }
    void TearDown() override {
        tavik::release_memory();
        EXPECT_EQ(detail::cached_buffer_bytes(), 0u) << "a buffer was left kept";
    }
};

TEST_F(BufferReuse, ALargeBufferGoesToTheNextImageOfItsSizeAndType) {
    const void* freed = nullptr;
    {
        Tavik<unsigned char> image(2048, 1024, 1, 3);
        freed = image.data;
    }
    EXPECT_EQ(detail::cached_buffer_bytes(), size_t{2048} * 1024 * 3);
    // A mismatch of size or type leaves the kept buffer; the match takes it.
    const void* got = nullptr;
    {
        Tavik<unsigned char> other(2048, 1024, 1, 4);  // larger: made afresh; the kept one is freed when it goes
        EXPECT_NE(static_cast<const void*>(other.data), freed);
        EXPECT_EQ(detail::cached_buffer_bytes(), size_t{2048} * 1024 * 3);
    }
    EXPECT_EQ(detail::cached_buffer_bytes(), size_t{2048} * 1024 * 4) << "only the last freed is kept";
    {
        Tavik<float> floats(2048, 1024, 1, 1);  // same bytes, another type
        EXPECT_EQ(detail::cached_buffer_bytes(), size_t{2048} * 1024 * 4);
        got = floats.data;
    }
    {
        Tavik<float> again(2048, 1024, 1, 1);
        EXPECT_EQ(static_cast<const void*>(again.data), got) << "the same size and type is reused";
        EXPECT_EQ(detail::cached_buffer_bytes(), 0u);
        // What the last image left in it is of no concern: every element is
        // written before it is read.
        again.fill(1.5f);
        EXPECT_EQ(again.data[again.size() - 1], 1.5f);
    }
    // A result of an operation is such an image, and so is assign().
    Tavik<unsigned char> source(1024, 1024, 1, 3, 7);
    tavik::release_memory();
    const void* first = source.get_resize(2048, 2048, 1, 3, 1, -1).data;
    EXPECT_EQ(source.get_resize(2048, 2048, 1, 3, 1, -1).data, first);
    Tavik<unsigned char> assigned;
    assigned.assign(2048, 2048, 1, 3);
    EXPECT_EQ(static_cast<const void*>(assigned.data), first);
    assigned.assign(10, 10, 1, 3);
    EXPECT_EQ(detail::cached_buffer_bytes(), size_t{2048} * 2048 * 3);
    // Small buffers are never kept.
    tavik::release_memory();
    { Tavik<unsigned char> small(100, 100, 1, 3); }
    EXPECT_EQ(detail::cached_buffer_bytes(), 0u);
    EXPECT_GE(size_t{2048} * 1024 * 3, large);
}

TEST_F(BufferReuse, ThreadsMakingAndFreeingLargeImagesAtOnce) {
    std::vector<std::thread> threads;
    for (uint32_t t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int round = 0; round < 50; ++round) {
                Tavik<unsigned char> image(1024 + (t % 2) * 64, 2048, 1, 3, static_cast<unsigned char>(t));
                ASSERT_EQ(image.data[image.size() - 1], t);
                if (round % 10 == 0) tavik::release_memory();
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
}

}  // namespace
