// The fast PNG setting on flat and noisy pictures of every channel count and
// both sample sizes: the library and ImageMagick read back the very samples.
#include <gtest/gtest.h>

#include "files_fixture.h"
#include "support/image_values.h"

namespace tavik_test {
namespace {

class PngFast : public FilesTest {};

TEST_F(PngFast, EveryKindOfPictureReadsBackTheSameSamples) {
    struct Case {
        uint32_t width, height, channels;
        bool flat;
    };
    const Case cases[] = {{1, 1, 1, true}, {256, 360, 3, true}, {256, 360, 3, false}, {97, 61, 2, true},
                          {97, 61, 4, false}, {300, 2, 1, false}, {1, 300, 4, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + "x" + std::to_string(c.channels) +
                     (c.flat ? " flat" : " noise"));
        Tavik<unsigned char> image = random_image(c.width, c.height, 1, c.channels, 11);
        if (c.flat) {
            // Long runs of a few values, as a screen of flat shapes has.
            for (uint32_t i = 0; i < image.size(); ++i) image.data[i] = static_cast<unsigned char>((i / 37) % 3 * 90);
        }
        TavikSaveOptions fast;
        fast.png_fast = true;
        image.save(path("fast.png").c_str(), fast);
        EXPECT_EQ(elements(Tavik<unsigned char>::get_load(path("fast.png").c_str())), elements(image));
        EXPECT_EQ(imagemagick_rgba(path("fast.png"), 8), as_rgba(image, 255));

        Tavik<int> wide(c.width, c.height, 1, c.channels);
        for (uint32_t i = 0; i < wide.size(); ++i) wide.data[i] = image.data[i] * 257 - (c.flat ? 0 : int(i % 5) * (image.data[i] > 0));
        fast.sixteen_bit = true;
        wide.save(path("fast16.png").c_str(), fast);
        EXPECT_EQ(elements(Tavik<int>::get_load(path("fast16.png").c_str())), elements(wide));
        EXPECT_EQ(imagemagick_rgba(path("fast16.png"), 16), as_rgba(wide, 65535));
    }
}

}  // namespace
}  // namespace tavik_test
