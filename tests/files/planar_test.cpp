// The conversion between a file's interleaved samples and an image's planes,
// in both directions, for every channel count and for pixel counts that do
// and do not fill the 16-pixel blocks the fast byte path moves at once.
#include <gtest/gtest.h>

#include <vector>

#include "tavik/files/planar_p.h"
#include "tavik/tavik.h"

namespace tavik_test {
namespace {

using namespace tavik_library;

TEST(PlanarConversion, EverySampleLandsInItsPlaneAndBack) {
    for (uint32_t channels = 1; channels <= 4; ++channels) {
        for (uint32_t width : {1u, 15u, 16u, 33u, 53u}) {
            const uint32_t height = 3;
            SCOPED_TRACE(std::to_string(channels) + " channels, width " + std::to_string(width));
            const size_t pixels = size_t{width} * height;
            // Sample (pixel i, channel c): no two neighbours alike, so a byte
            // taken from the wrong pixel or channel shows.
            std::vector<uint8_t> samples(pixels * channels);
            for (size_t i = 0; i < pixels; ++i) {
                for (uint32_t c = 0; c < channels; ++c) samples[i * channels + c] = uint8_t(i * 5 + c * 64 + 1);
            }

            // The whole picture at once, as the JPEG decoder hands it over.
            files::ImageSink<unsigned char> sink;
            sink.max_pixels = pixels;
            sink.begin({width, height, channels, 8});
            sink.put_rows(0, height, samples.data());
            const Tavik<unsigned char>& image = sink.image;
            for (size_t i = 0; i < pixels; ++i) {
                for (uint32_t c = 0; c < channels; ++c) {
                    ASSERT_EQ(image.data[c * pixels + i], samples[i * channels + c]) << "pixel " << i << " channel " << c;
                }
            }

            // And back, one row at a time (as the PNG encoder asks) and whole.
            const files::ImageSource<unsigned char> source(image, 8);
            std::vector<uint8_t> rows(samples.size());
            for (uint32_t y = 0; y < height; ++y) source.get_rows(y, 1, rows.data() + size_t{y} * width * channels);
            EXPECT_EQ(rows, samples);
            std::vector<uint8_t> whole(samples.size());
            source.get_rows(0, height, whole.data());
            EXPECT_EQ(whole, samples);
        }
    }
}

}  // namespace
}  // namespace tavik_test
