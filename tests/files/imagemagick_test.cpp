// Files written by ImageMagick, in every variant, loaded and compared pixel
// by pixel with what ImageMagick itself reads from them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "files_fixture.h"
#include "support/expect_message.h"

namespace tavik_test {
namespace {

// Compares the library with ImageMagick in both directions over one temporary folder, which is
// static so that the variants script runs once for the whole suite. Two tests load what the script
// wrote, and the third saves its own files beside those and has ImageMagick read them. Pixels are
// compared as interleaved RGBA lists, so grey and alpha-less images need an opaque value that fits
// the sample depth.
class ImageMagickFiles : public ::testing::Test {
protected:
    static inline std::string folder;

    static void SetUpTestSuite() {
        char name[] = "/tmp/tavik-variants-XXXXXX";
        // mkdtemp writes the chosen name over the X's, so the template has to be a writable array.
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
        const std::string command = std::string(TAVIK_SOURCE_DIR "/tests/files/make_variants.sh ") + folder;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    static void TearDownTestSuite() {
        // The error_code overload keeps a failed clean-up from throwing.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    static std::string file(const std::string& name) { return folder + "/" + name; }
};

struct Variant {
    const char* name;
    uint32_t channels;
    int bits;  // of the file's samples
};

// Every variant loads with the channels it holds: 8-bit samples are equal to
// ImageMagick's into every pixel type, 16-bit samples equal into int and
// double and give their high byte into unsigned char.
TEST_F(ImageMagickFiles, LoadAsImageMagickReadsThem) {
    // The 1, 2 and 4-bit greys are listed as 8 bits because they are compared after scaling to 0
    // to 255: white in grey1.png is expected as 255, not 1.
    const Variant variants[] = {
        {"rgb8.png", 3, 8},          {"rgb16.png", 3, 16},          {"rgba8.png", 4, 8},
        {"rgba16.png", 4, 16},       {"grey1.png", 1, 8},           {"grey2.png", 1, 8},
        {"grey4.png", 1, 8},         {"grey8.png", 1, 8},           {"grey16.png", 1, 16},
        {"grey_alpha8.png", 2, 8},   {"grey_alpha16.png", 2, 16},   {"palette.png", 3, 8},
        {"palette_trns.png", 4, 8},  {"rgb_trns.png", 4, 8},        {"grey_trns.png", 2, 8},
        {"rgb8_adam7.png", 3, 8},    {"rgba16_adam7.png", 4, 16},   {"colour_420.jpg", 3, 8},
        {"colour_444.jpg", 3, 8},    {"colour_422.jpg", 3, 8},      {"colour_progressive.jpg", 3, 8},
        {"grey.jpg", 1, 8},          {"grey8.pgm", 1, 8},           {"grey16.pgm", 1, 16},
        {"rgb8.ppm", 3, 8},          {"rgb16.ppm", 3, 16},          {"grey_alpha8.pam", 2, 8},
        {"rgba8.pam", 4, 8},         {"rgba16.pam", 4, 16},         {"grey1_adam7.png", 1, 8},
        {"palette_trns_adam7.png", 4, 8}, {"grey_alpha16_adam7.png", 2, 16},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        const std::vector<uint32_t> expected = imagemagick_rgba(file(v.name), v.bits);
        // imagemagick_rgba hides convert's errors and gives too few samples when it fails; this
        // stops the test before such a list is compared. A full picture is 23 * 17 * 4 = 1564
        // samples.
        ASSERT_EQ(expected.size(), 23u * 17u * 4u);
        const uint32_t opaque = v.bits == 16 ? 65535 : 255;

        const Tavik<int> as_int = Tavik<int>::get_load(file(v.name).c_str());
        ASSERT_EQ(as_int.width, 23u);
        ASSERT_EQ(as_int.height, 17u);
        ASSERT_EQ(as_int.depth, 1u);
        ASSERT_EQ(as_int.channels, v.channels);
        EXPECT_EQ(as_rgba(as_int, opaque), expected);
        EXPECT_EQ(as_rgba(Tavik<double>::get_load(file(v.name).c_str()), opaque), expected);

        std::vector<uint32_t> high = expected;
        if (v.bits == 16) {
            // The high byte is cut, not rounded: 0x12FF gives 0x12. Opaque alpha 65535 becomes
            // 255, matching the value passed for the byte image below.
            for (uint32_t& sample : high) sample >>= 8;
        }
        Tavik<unsigned char> as_bytes;
        as_bytes.load(file(v.name).c_str());
        EXPECT_EQ(as_rgba(as_bytes, 255), high);
    }
}

TEST_F(ImageMagickFiles, CmykJpegIsRefused) {
    // Filled with 7 so that the last check can show the refused load left size and pixels alone.
    Tavik<unsigned char> image(2, 2, 1, 1, 7);
    const std::string name = file("cmyk.jpg");
    EXPECT_TAVIK_THROW(image.load(name.c_str()), TavikArgumentException,
                       "Tavik<unsigned char>::load() : File '" + name +
                           "' is a CMYK JPEG, which is not read (grey and colour JPEGs are).");
    EXPECT_EQ(elements(image), std::vector<unsigned char>(4, 7));
}

// What the library writes, ImageMagick reads as the same pixels.
TEST_F(ImageMagickFiles, ReadWhatTheLibraryWrites) {
    for (uint32_t channels = 1; channels <= 4; ++channels) {
        Tavik<int> image(5, 3, 1, channels);
        // The odd factor makes all samples distinct and varies both bytes: sample 1 is 4099
        // (0x1003), sample 16 wraps from 65584 to 48.
        for (uint32_t i = 0; i < image.size(); ++i) image.data[i] = static_cast<int>(i * 4099 % 65536);
        for (const char* extension : {".png", ".pam"}) {
            const std::string name = file("written" + std::to_string(channels) + extension);
            TavikSaveOptions options;
            options.sixteen_bit = true;
            image.save(name.c_str(), options);
            SCOPED_TRACE(name);
            EXPECT_EQ(imagemagick_rgba(name, 16), as_rgba(image, 65535));
        }
    }
}

}  // namespace
}  // namespace tavik_test
