// The display's snapshot: what the window shows, as an image.
#include <gtest/gtest.h>

#include "headless_fixture.h"

namespace tavik_test {
namespace {

using Snapshot = HeadlessDisplay;

// Planar RGB of 0x00RRGGBB pixels.
std::vector<uint32_t> pixels_of(const Tavik<unsigned char>& image) {
    const uint32_t plane = image.width * image.height;
    std::vector<uint32_t> pixels(plane);
    for (uint32_t i = 0; i < plane; ++i) {
        pixels[i] = (uint32_t{image.data[i]} << 16) | (uint32_t{image.data[plane + i]} << 8) | image.data[2 * plane + i];
    }
    return pixels;
}

TEST_F(Snapshot, IsTheImageShownAndWhatTheWindowPresents) {
    Tavik<unsigned char> image = ramp(37, 5, 1, 3);
    TavikDisplay display(image, "t", 0, 0);
    const Tavik<unsigned char> snapshot = display.get_snapshot();
    ASSERT_EQ(snapshot.width, 37u);
    ASSERT_EQ(snapshot.height, 5u);
    ASSERT_EQ(snapshot.depth, 1u);
    ASSERT_EQ(snapshot.channels, 3u);
    EXPECT_FALSE(snapshot.shared);
    EXPECT_EQ(std::vector<unsigned char>(snapshot.data, snapshot.data + snapshot.size()),
              std::vector<unsigned char>(image.data, image.data + image.size()));
    EXPECT_EQ(pixels_of(snapshot), window(display).pixels());

    // A grey image is shown, and so snapshot, with three equal colours; the
    // snapshot follows the next image shown.
    display.display(ramp(37, 5, 1, 1));
    const Tavik<unsigned char> grey = display.get_snapshot();
    for (uint32_t c = 0; c < 3; ++c) {
        for (uint32_t i = 0; i < 37 * 5; ++i) ASSERT_EQ(grey.data[c * 37 * 5 + i], static_cast<unsigned char>(i));
    }
}

TEST_F(Snapshot, OfADisplayWithoutBufferIsEmpty) {
    TavikDisplay display;
    EXPECT_TRUE(display.get_snapshot().is_empty());
}

}  // namespace
}  // namespace tavik_test
