// Saving and loading again gives the same image, for every pixel type,
// channel count and format; values outside a file's range are clamped.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "files_fixture.h"

namespace tavik_test {
namespace {

// Each pixel type becomes a suite of its own. The base depends on T, so the tests have to write
// this->path to reach the fixture's method.
template <typename T>
class RoundTrip : public FilesTest {};
using PixelTypes = ::testing::Types<unsigned char, int, float, double>;
TYPED_TEST_SUITE(RoundTrip, PixelTypes);

// Every element distinct within `top`, odd sizes so rows are not aligned.
template <typename T>
Tavik<T> pattern(uint32_t channels, uint32_t top) {
    Tavik<T> image(7, 5, 1, channels);
    // With a top of 255, element 7 is 270 % 256 = 14. The factor 37 is odd and there are at most 7
    // x 5 x 4 = 140 elements, so none repeat. With 65535 nothing wraps and element 7 stays 270,
    // which needs both bytes of a 16-bit sample.
    for (uint32_t i = 0; i < image.size(); ++i) image.data[i] = static_cast<T>((i * 37 + 11) % (top + 1));
    return image;
}

TYPED_TEST(RoundTrip, LosslessFormatsGiveTheImageBack) {
    using T = TypeParam;
    struct Case {
        const char* extension;
        uint32_t channels;
        bool sixteen_bit;
    };
    // PGM and PPM appear only with the one channel count each can hold. The capital .PPM checks
    // that the case of the extension does not matter.
    const Case cases[] = {{".png", 1, false}, {".png", 2, false}, {".png", 3, false}, {".png", 4, false},
                          {".png", 1, true},  {".png", 2, true},  {".png", 3, true},  {".png", 4, true},
                          {".pam", 1, false}, {".pam", 2, false}, {".pam", 3, false}, {".pam", 4, false},
                          {".pam", 2, true},  {".pam", 4, true},  {".pgm", 1, false}, {".pgm", 1, true},
                          {".ppm", 3, false}, {".PPM", 3, true}};
    for (const Case& c : cases) {
        // 8-bit elements saved as 16 bits keep their values, which load back
        // into 8-bit elements as the high byte: compare them as int.
        const bool wide = c.sixteen_bit && sizeof(T) > 1;
        const Tavik<T> image = pattern<T>(c.channels, wide ? 65535 : 255);
        const std::string name = this->path(std::string("image") + c.extension);
        TavikSaveOptions options;
        options.sixteen_bit = c.sixteen_bit;
        image.save(name.c_str(), options);
        SCOPED_TRACE(name + (c.sixteen_bit ? " 16-bit" : "") + " " + std::to_string(c.channels) + " channels");
        // A byte of 200 is stored as the 16-bit value 200, and its high byte is 0, so loading it
        // back into bytes would not return 200. The comparison goes through int, and `continue`
        // skips the same-type check below.
        if constexpr (sizeof(T) == 1) {
            if (c.sixteen_bit) {
                EXPECT_EQ(elements(Tavik<int>::get_load(name.c_str())), elements(Tavik<int>(image)));
                continue;
            }
        }
        EXPECT_EQ(elements(Tavik<T>::get_load(name.c_str())), elements(image));
    }
}

TYPED_TEST(RoundTrip, JpegStaysCloseAtFullQuality) {
    using T = TypeParam;
    for (uint32_t channels : {1u, 3u}) {
        Tavik<T> image(16, 16, 1, channels);
        // A smooth picture: JPEG's losses stay small on it.
        for (uint32_t c = 0; c < channels; ++c) {
            for (uint32_t y = 0; y < 16; ++y) {
                // Values run from 20 to 20 + 90 + 60 + 40 = 210, so nothing is clamped and any
                // difference comes from the JPEG coding itself.
                for (uint32_t x = 0; x < 16; ++x) image.data[image.offset(x, y, 0, c)] = static_cast<T>(20 + 6 * x + 4 * y + 20 * c);
            }
        }
        TavikSaveOptions options;
        options.jpeg_quality = 100;
        options.jpeg_full_chroma = true;
        const std::string name = this->path("image.jpg");
        image.save(name.c_str(), options);
        const Tavik<T> loaded = Tavik<T>::get_load(name.c_str());
        // This stops the test before the loop below, which would read past the end of an image
        // loaded with fewer channels.
        ASSERT_EQ(loaded.channels, channels);
        double largest = 0;
        for (uint32_t i = 0; i < image.size(); ++i) {
            // The largest single error is kept, not an average, so one bad pixel is enough to
            // fail.
            largest = std::max(largest, std::abs(double(loaded.data[i]) - double(image.data[i])));
        }
        EXPECT_LE(largest, 2.0) << channels << " channels";
    }
}

TEST_F(FilesTest, SavingClampsAndTruncatesValues) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Tavik<float> image(8, 1, 1, 1);
    // 12.9 and 254.99 must be cut down, not rounded. 1e30 fits no integer type, so clamping has to
    // come before the conversion, and NaN, which compares false with every bound, must end as 0.
    const float values[8] = {-5.0f, 0.0f, 12.9f, 254.99f, 255.0f, 300.7f, nan, 1e30f};
    std::copy(values, values + 8, image.data);
    image.save(path("clamped.png").c_str());
    EXPECT_EQ(elements(Tavik<int>::get_load(path("clamped.png").c_str())),
              (std::vector<int>{0, 0, 12, 254, 255, 255, 0, 255}));

    Tavik<int> wide(4, 1, 1, 1);
    // The same values go through both depths: 300 becomes 255 in 8 bits but survives in 16, while
    // 70000 is clamped to 65535 and -1 to 0 in either.
    const int wide_values[4] = {-1, 300, 65535, 70000};
    std::copy(wide_values, wide_values + 4, wide.data);
    wide.save(path("clamped8.pgm").c_str());
    EXPECT_EQ(elements(Tavik<int>::get_load(path("clamped8.pgm").c_str())), (std::vector<int>{0, 255, 255, 255}));
    TavikSaveOptions options;
    options.sixteen_bit = true;
    wide.save(path("clamped16.png").c_str(), options);
    EXPECT_EQ(elements(Tavik<int>::get_load(path("clamped16.png").c_str())), (std::vector<int>{0, 300, 65535, 65535}));
}

TEST_F(FilesTest, FormatIsToldByContentNotName) {
    const Tavik<unsigned char> image = pattern<unsigned char>(3, 255);
    for (const char* extension : {".png", ".jpg", ".ppm"}) {
        const std::string saved = path(std::string("picture") + extension), renamed = path("picture.unknown");
        TavikSaveOptions options;
        // Only the JPEG pass is affected.
        options.jpeg_quality = 100;
        image.save(saved.c_str(), options);
        // The rename replaces the file left by the previous pass, so each load sees the format
        // just written.
        std::filesystem::rename(saved, renamed);
        // Only the channel count is compared, because the JPEG pass does not give exact pixels
        // back.
        EXPECT_EQ(Tavik<unsigned char>::get_load(renamed.c_str()).channels, 3u) << extension;
    }
}

TEST_F(FilesTest, PngSettingsChangeTheFileNotThePixels) {
    Tavik<unsigned char> image(64, 64, 1, 3);
    // The three neighbours in each group share a value and the pattern repeats every 21 elements,
    // with values from 0 to 120. Such a regular picture leaves plenty for level 9 to compress.
    for (uint32_t i = 0; i < image.size(); ++i) image.data[i] = static_cast<unsigned char>((i / 3) % 7 * 20);
    std::vector<size_t> sizes;
    for (int level : {0, 9}) {
        TavikSaveOptions options;
        options.png_compression_level = level;
        image.save(path("level.png").c_str(), options);
        // Sizes are stored in the order of the levels, which the comparison after the loop relies
        // on.
        sizes.push_back(read_bytes(path("level.png")).size());
        EXPECT_EQ(elements(Tavik<unsigned char>::get_load(path("level.png").c_str())), elements(image));
    }
    // The 64 x 64 x 3 = 12288 samples are stored in full at level 0, so level 9 has to bring the
    // file below a third of its size.
    EXPECT_GT(sizes[0], 3 * sizes[1]);  // level 0 stores, level 9 compresses
    TavikSaveOptions fast;
    fast.png_fast = true;
    image.save(path("fast.png").c_str(), fast);
    EXPECT_EQ(elements(Tavik<unsigned char>::get_load(path("fast.png").c_str())), elements(image));
}

// PNM samples of another maximum are scaled to the full 8 or 16 bits.
TEST_F(FilesTest, PnmMaximumOtherThanFullRangeIsScaled) {
    // The header also carries a comment line before the maximum, which must be skipped. The sample
    // 7 of 15 becomes 7 x 255 / 15 = 119.
    write_bytes(path("m15.pgm"), {'P', '5', '\n', '3', ' ', '1', '\n', '#', 'c', '\n', '1', '5', '\n', 0, 7, 15});
    EXPECT_EQ(elements(Tavik<int>::get_load(path("m15.pgm").c_str())), (std::vector<int>{0, 119, 255}));
    // A maximum above 255 means two bytes per sample, high byte first: 0x01F4 is 500 and 0x03E8 is
    // 1000. 500 x 65535 / 1000 is 32767.5, which must round up to 32768, and the maximum itself
    // must reach 65535.
    write_bytes(path("m1000.pgm"), {'P', '5', ' ', '2', ' ', '1', ' ', '1', '0', '0', '0', '\n', 0x01, 0xF4, 0x03, 0xE8});
    EXPECT_EQ(elements(Tavik<int>::get_load(path("m1000.pgm").c_str())), (std::vector<int>{32768, 65535}));
}

}  // namespace
}  // namespace tavik_test
