// The line filters, erosion and resizes of one image shared among threads:
// every thread count gives the one-thread result byte for byte, over odd and
// thin sizes, every axis, channel count, mask kind, resize mode and border
// condition; an
// allocation that fails on a worker thread comes out of the call as
// std::bad_alloc, with nothing leaked. The images here are small, so the
// least share of a thread is lowered for these tests: each is split into as
// many parts as it has units of work, up to the thread count.
#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "tavik/image/image.h"
#include "support/image_values.h"
#include "support/replaced_new.h"
#include "tavik/threads/parallel_p.h"
#include "tavik/threads/thread_pool_p.h"
#include "tavik/threads/threads.h"

using namespace tavik_library;
using tavik_test::random_image;
using tavik_test::values_of;
using Image = Tavik<unsigned char>;

namespace {

std::atomic<bool> fail_off_main_thread{false};
const std::thread::id main_thread = std::this_thread::get_id();

}  // namespace

bool tavik_test::allocation_fails(size_t) {
    return fail_off_main_thread.load() && std::this_thread::get_id() != main_thread;
}

namespace {

// A thread count and every image split as finely as it goes, for one scope.
class ThreadCount {
public:
    explicit ThreadCount(unsigned count) {
        tavik::set_threads(count);
        detail::set_elements_per_thread(1);
    }
    ~ThreadCount() {
        tavik::set_threads(1);
        detail::set_elements_per_thread(0);
    }
};

// Odd sizes, thin images (1 x N, N x 1, 16 x N, lines along z alone), rows
// 1024 or more apart, planes of 1024 or more, and counts of lines that no
// thread count divides.
struct Size {
    uint32_t width, height, depth, channels;
};
const Size sizes[] = {{1, 301, 1, 1},  {301, 1, 1, 1},  {16, 203, 1, 3},  {67, 45, 1, 3}, {131, 7, 5, 2},
                      {3, 5, 71, 1},   {1, 1, 90, 2},   {1100, 6, 1, 2},  {40, 30, 5, 1}, {97, 61, 1, 4}};
const unsigned thread_counts[] = {2, 3, 4, 8};

std::string name_of(const Size& s) {
    return std::to_string(s.width) + "x" + std::to_string(s.height) + "x" + std::to_string(s.depth) + "x" +
           std::to_string(s.channels);
}

// The values `operation` gives on one thread, then on each thread count.
template <typename Operation>
void expect_same_on_every_thread_count(const std::string& what, const Operation& operation) {
    const auto one = values_of(operation());
    for (const unsigned count : thread_counts) {
        const ThreadCount threads(count);
        EXPECT_EQ(values_of(operation()), one) << what << " on " << count << " threads";
    }
}

TEST(Threads, DericheAlongEveryAxisAndBlurGiveTheOneThreadValues) {
    for (const Size& s : sizes) {
        const Image source = random_image(s.width, s.height, s.depth, s.channels, s.width * 7 + s.height);
        for (const char axis : {'x', 'y', 'z'}) {
            for (const float sigma : {0.6f, 3.0f}) {
                expect_same_on_every_thread_count(name_of(s) + " deriche " + axis + " " + std::to_string(sigma),
                                                  [&] { return Image(source).deriche(sigma, axis); });
            }
        }
        expect_same_on_every_thread_count(name_of(s) + " blur",
                                          [&] { return Image(source).blur(2.5f, 1.0f, 4.0f); });
    }
}

TEST(Threads, ErosionGivesTheOneThreadValues) {
    // The 3 x 3 square, a larger square, a cross (rows selecting different
    // columns) and a mask three slices deep.
    Image cross(3, 3, 1, 1, 0);
    for (const uint32_t i : {1u, 3u, 4u, 5u, 7u}) cross.data[i] = 1;
    const Image deep(2, 1, 3, 1, 1);
    for (const Size& s : sizes) {
        const Image source = random_image(s.width, s.height, s.depth, s.channels, s.depth + s.channels * 11);
        expect_same_on_every_thread_count(name_of(s) + " erosion 3", [&] { return source.get_erosion(3); });
        expect_same_on_every_thread_count(name_of(s) + " erosion 5", [&] { return source.get_erosion(5); });
        expect_same_on_every_thread_count(name_of(s) + " erosion cross", [&] { return source.get_erosion(cross); });
        expect_same_on_every_thread_count(name_of(s) + " erosion deep", [&] { return source.get_erosion(deep); });
    }
}

TEST(Threads, EveryResizeModeAndBorderGivesTheOneThreadValues) {
    for (const Size& s : sizes) {
        const Image source = random_image(s.width, s.height, s.depth, s.channels, s.width + s.height * 3);
        // Larger and smaller along each axis, a percentage, and the channel
        // count changed.
        const int targets[][4] = {
            {int(2 * s.width + 1), int(s.height * 3 / 2 + 1), int(s.depth), int(s.channels)},
            {-45, -60, int(s.depth + 2), int(s.channels + 1)},
            {int(s.width + 3), int(s.height / 2 + 1), int(s.depth / 2 + 1), 3},
        };
        for (const auto& t : targets) {
            for (uint32_t mode = 0; mode <= 5; ++mode) {
                // Only the linear and cubic modes read the border condition.
                const bool bordered = mode == 3 || mode == 5;
                for (const int border : {-1, 0, 1}) {
                    if (!bordered && border != -1) continue;
                    const std::string what = name_of(s) + " to " + std::to_string(t[0]) + "," + std::to_string(t[1]) +
                                             "," + std::to_string(t[2]) + "," + std::to_string(t[3]) + " mode " +
                                             std::to_string(mode) + " border " + std::to_string(border);
                    expect_same_on_every_thread_count(
                        what, [&] { return source.get_resize(t[0], t[1], t[2], t[3], mode, border); });
                }
            }
            for (const int border : {-1, 0}) {
                expect_same_on_every_thread_count(name_of(s) + " area border " + std::to_string(border), [&] {
                    return source.get_resize(t[0], t[1], t[2], t[3], TavikInterpolation::area, border);
                });
            }
            expect_same_on_every_thread_count(name_of(s) + " in place", [&] {
                Image copy(source);
                return copy.resize(t[0], t[1], t[2], t[3], 3);
            });
        }
        Tavik<double> doubles(s.width, s.height, s.depth, s.channels, 0.0);
        for (size_t i = 0; i < doubles.size(); ++i) doubles.data[i] = source.data[i] / 7.0;
        expect_same_on_every_thread_count(name_of(s) + " double",
                                          [&] { return doubles.get_resize(2 * s.width + 1, s.height + 2); });
    }
}

// Each thread's line filter allocates its work storage on that thread.
TEST(Threads, AnAllocationFailingOnAWorkerThreadComesOutAsBadAlloc) {
    const Image source = random_image(97, 61, 1, 3, 5);
    const struct {
        const char* what;
        void (*operation)(const Image&);
    } operations[] = {
        {"deriche along x", [](const Image& image) { Image(image).deriche(1.5f, 'x'); }},
        {"deriche along y", [](const Image& image) { Image(image).deriche(1.5f, 'y'); }},
    };
    const ThreadCount threads(4);
    // Each part on its own worker, or this thread might run them all.
    detail::set_taking_over_unstarted_parts(false);
    for (const auto& operation : operations) {
        fail_off_main_thread = true;
        EXPECT_THROW(operation.operation(source), std::bad_alloc) << operation.what;
        fail_off_main_thread = false;
        // The same call succeeds once the workers can allocate again.
        EXPECT_NO_THROW(operation.operation(source)) << operation.what;
    }
    detail::set_taking_over_unstarted_parts(true);
}

TEST(Threads, ZeroThreadsMeansTheCallingThreadAlone) {
    tavik::set_threads(0);
    EXPECT_EQ(tavik::threads(), 1u);
    tavik::set_threads(6);
    EXPECT_EQ(tavik::threads(), 6u);
    tavik::set_threads(1);
}

}  // namespace
