// The files the Linux suite reads, written by ImageMagick in every variant,
// loaded by the Windows build and compared pixel by pixel with what
// ImageMagick reads from them, as the Linux suite compares its own loads:
// both systems then give the same pixels for the same file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/expect_message.h"
#include "windows_files_fixture.h"

namespace tavik_test {
namespace {

// The folder of the variants: tools/test-windows.sh makes it with
// tests/files/make_variants.sh, and beside each file NAME the samples
// ImageMagick reads from it as NAME.rgba: interleaved RGBA of the file's
// bits, most significant byte first.
std::string variants_folder() {
    const char* folder = std::getenv("TAVIK_VARIANTS");
    return folder ? folder : "";
}

std::vector<uint32_t> imagemagick_rgba(const std::string& file, int bits) {
    const std::vector<uint8_t> bytes = read_bytes(std::filesystem::u8path(file + ".rgba"));
    std::vector<uint32_t> samples;
    for (size_t i = 0; i + bits / 8 <= bytes.size(); i += bits / 8) {
        samples.push_back(bits == 8 ? bytes[i] : (uint32_t{bytes[i]} << 8) | bytes[i + 1]);
    }
    return samples;
}

// An image's pixels as RGBA samples: grey gives three equal colours, and an
// image without alpha is opaque at `opaque`.
template <typename T>
std::vector<uint32_t> as_rgba(const Tavik<T>& image, uint32_t opaque) {
    const size_t plane = size_t{image.width} * image.height;
    std::vector<uint32_t> samples;
    const bool grey = image.channels <= 2, alpha = image.channels % 2 == 0;
    for (size_t i = 0; i < plane; ++i) {
        for (uint32_t c = 0; c < 3; ++c) {
            samples.push_back(static_cast<uint32_t>(image.data[(grey ? 0 : c) * plane + i]));
        }
        samples.push_back(alpha ? static_cast<uint32_t>(image.data[(image.channels - 1) * plane + i]) : opaque);
    }
    return samples;
}

struct Variant {
    const char* name;
    uint32_t channels;
    int bits;  // of the file's samples
};

TEST(ImageMagickVariants, LoadAsImageMagickReadsThem) {
    const std::string folder = variants_folder();
    if (folder.empty()) GTEST_SKIP() << "TAVIK_VARIANTS does not name the folder of variants";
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
        {"rgba8.pam", 4, 8},         {"rgba16.pam", 4, 16},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        const std::string file = folder + "/" + v.name;
        const std::vector<uint32_t> expected = imagemagick_rgba(file, v.bits);
        ASSERT_EQ(expected.size(), 23u * 17u * 4u);
        const uint32_t opaque = v.bits == 16 ? 65535 : 255;

        const Tavik<int> as_int = Tavik<int>::get_load(file.c_str());
        ASSERT_EQ(as_int.width, 23u);
        ASSERT_EQ(as_int.height, 17u);
        ASSERT_EQ(as_int.channels, v.channels);
        EXPECT_EQ(as_rgba(as_int, opaque), expected);

        std::vector<uint32_t> high = expected;
        if (v.bits == 16) {
            for (uint32_t& sample : high) sample >>= 8;
        }
        EXPECT_EQ(as_rgba(Tavik<unsigned char>::get_load(file.c_str()), 255), high);
    }
}

TEST(ImageMagickVariants, CmykJpegIsRefusedWithTheLinuxMessage) {
    const std::string folder = variants_folder();
    if (folder.empty()) GTEST_SKIP() << "TAVIK_VARIANTS does not name the folder of variants";
    const std::string file = folder + "/cmyk.jpg";
    EXPECT_TAVIK_THROW(Tavik<unsigned char>::get_load(file.c_str()), TavikArgumentException,
                       "Tavik<unsigned char>::get_load() : File '" + file +
                           "' is a CMYK JPEG, which is not read (grey and colour JPEGs are).");
}

}  // namespace
}  // namespace tavik_test
