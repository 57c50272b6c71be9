// The built-in logo: its decoding, its picture and its cache.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <thread>
#include <vector>

#include "tavik/report/logo.h"
#include "tavik/report/logo_data_p.h"

using namespace tavik_library;

namespace {

using Rgb = std::array<unsigned char, 3>;

// Gathers one colour from the three channels, each found through its own offset. The position must
// lie inside the image.
Rgb pixel(const Tavik<unsigned char>& image, uint32_t x, uint32_t y) {
    return {image.data[image.offset(x, y, 0, 0)], image.data[image.offset(x, y, 0, 1)],
            image.data[image.offset(x, y, 0, 2)]};
}

}  // namespace

TEST(Logo, IsTheWarningTriangleInItsPalette) {
    const Tavik<unsigned char> logo = tavik::get_logo();
    // The sizes are asserted, not just expected, so a wrong one ends the test before any pixel is
    // read.
    ASSERT_EQ(logo.width, 40u);
    ASSERT_EQ(logo.height, 38u);
    ASSERT_EQ(logo.depth, 1u);
    ASSERT_EQ(logo.channels, 3u);
    EXPECT_EQ(pixel(logo, 0, 0), (Rgb{200, 200, 200}));

    const std::set<Rgb> palette = {{200, 200, 200}, {255, 255, 0}, {123, 123, 0}, {0, 0, 0},
                                   {189, 189, 189}, {123, 123, 123}};
    std::set<Rgb> used;
    for (uint32_t y = 0; y < logo.height; ++y) {
        for (uint32_t x = 0; x < logo.width; ++x) used.insert(pixel(logo, x, y));
    }
    // Equality works both ways: a colour outside the palette fails, and so does a palette colour
    // that no pixel uses.
    EXPECT_EQ(used, palette);

    // The records paint every pixel exactly once, none left over.
    uint32_t painted = 0;
    // A record is four bytes, the run length and then red, green and blue, so stepping by 4 adds
    // up the lengths alone.
    for (uint32_t r = 0; r < detail::logo_records_size; r += 4) painted += detail::logo_records[r];
    EXPECT_EQ(detail::logo_records_size % 4, 0u);
    EXPECT_EQ(painted, 40u * 38u);
}

TEST(Logo, DecodingFillsThePlanesAndStopsAtTheLastPixel) {
    // 1000 red, then 600 green of which only 520 fit; the blue run is never reached.
    const unsigned char records[] = {250, 255, 0, 0, 250, 255, 0, 0, 250, 255, 0, 0, 250, 255, 0, 0,
                                     255, 0, 255, 0, 255, 0, 255, 0, 90, 0, 255, 0, 7, 0, 0, 255};
    // Four runs of 250 fill pixels 0 to 999 of 1520. Two green runs of 255 bring the total to
    // 1510, so only 10 of the last 90 fit.
    const Tavik<unsigned char> logo = detail::decode_logo_records(records, sizeof records);
    EXPECT_EQ(pixel(logo, 0, 0), (Rgb{255, 0, 0}));
    // Pixels count along the rows: 999 is column 39 of row 24, the last red one, and 1000 is
    // column 0 of row 25.
    EXPECT_EQ(pixel(logo, 999 % 40, 999 / 40), (Rgb{255, 0, 0}));
    EXPECT_EQ(pixel(logo, 1000 % 40, 1000 / 40), (Rgb{0, 255, 0}));
    EXPECT_EQ(pixel(logo, 39, 37), (Rgb{0, 255, 0}));

    // Short data leaves the rest black.
    const unsigned char short_records[] = {3, 9, 8, 7};
    // One run of 3 covers columns 0 to 2 of the first row, so column 3 is the first pixel without
    // data.
    const Tavik<unsigned char> partial = detail::decode_logo_records(short_records, sizeof short_records);
    EXPECT_EQ(pixel(partial, 2, 0), (Rgb{9, 8, 7}));
    EXPECT_EQ(pixel(partial, 3, 0), (Rgb{0, 0, 0}));
}

TEST(Logo, CopiesAreIndependent) {
    Tavik<unsigned char> first = tavik::get_logo();
    const Tavik<unsigned char> untouched = tavik::get_logo();
    EXPECT_NE(first.data, untouched.data);
    EXPECT_FALSE(first.shared);
    first.fill(7);
    const Tavik<unsigned char> next = tavik::get_logo();
    // Checked first because std::equal reads as many values from the second image as the first one
    // holds.
    ASSERT_EQ(next.size(), untouched.size());
    EXPECT_TRUE(std::equal(next.data, next.data + next.size(), untouched.data));
}

TEST(Logo, ThreadsAskingTogetherGetTheSamePicture) {
    // Sized before the threads start, so the references they capture stay valid and each thread
    // writes an element of its own.
    std::vector<Tavik<unsigned char>> copies(4);
    std::vector<std::thread> threads;
    for (auto& copy : copies) threads.emplace_back([&copy] { copy = tavik::get_logo(); });
    for (auto& thread : threads) thread.join();
    for (const auto& copy : copies) {
        ASSERT_EQ(copy.size(), copies[0].size());
        EXPECT_TRUE(std::equal(copy.data, copy.data + copy.size(), copies[0].data));
    }
}
