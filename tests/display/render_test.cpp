// Converting images into the display's buffer, and scaling it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "headless_fixture.h"
#include "support/expect_message.h"

namespace tavik_test {
namespace {

using Render = HeadlessDisplay;

// A w x h image of `channels` planes, plane c filled with values[c].
Tavik<unsigned char> flat(uint32_t w, uint32_t h, std::vector<unsigned char> values) {
    // The number of values sets the number of channels. Planes are stored whole, one after
    // another, so plane c starts at c * w * h.
    Tavik<unsigned char> image(w, h, 1, static_cast<uint32_t>(values.size()));
    for (uint32_t c = 0; c < values.size(); ++c) std::memset(image.data + c * w * h, values[c], w * h);
    return image;
}

// One channel is shown as grey. With two, blue repeats red, so {10, 20} becomes 0x0A140A. A fourth
// channel is ignored. Normalisation is 0 here, so values reach the buffer unchanged.
TEST_F(Render, ChannelsMapToRedGreenBlue) {
    struct Case {
        std::vector<unsigned char> values;
        uint32_t pixel;
    };
    for (const Case& c : {Case{{100}, 0x646464u}, Case{{10, 20}, 0x0A140Au}, Case{{1, 2, 3}, 0x010203u},
                          Case{{1, 2, 3, 4}, 0x010203u}}) {
        TavikDisplay display(flat(3, 2, c.values), "t", 0, 0);
        EXPECT_EQ(buffer_of(display), std::vector<uint32_t>(6, c.pixel)) << c.values.size() << " channels";
        EXPECT_EQ(window(display).pixels(), buffer_of(display));
    }
    // Every pixel different, and more of them than one pass of the packing
    // loop takes, with a tail left over.
    for (uint32_t channels = 1; channels <= 4; ++channels) {
        Tavik<unsigned char> image(37, 3, 1, channels);
        // 31 is odd, so the bytes do not repeat within 256 neighbouring indices. A plane has 111
        // values, so a pixel read from the wrong place in it cannot match by chance.
        for (uint32_t i = 0; i < image.size(); ++i) image.data[i] = static_cast<unsigned char>(i * 31 + 7);
        TavikDisplay display(image, "t", 0, 0);
        const uint32_t plane = 37 * 3;
        for (uint32_t i = 0; i < plane; ++i) {
            const uint32_t r = image.data[i], g = image.data[channels >= 2 ? plane + i : i],
                           b = image.data[channels >= 3 ? 2 * plane + i : i];
            ASSERT_EQ(display.buffer[i], r << 16 | g << 8 | b) << channels << " channels, pixel " << i;
        }
    }
}

TEST_F(Render, ImagesOfAnotherSizeAreScaled) {
    const Tavik<unsigned char> image = ramp(2, 2, 1, 1);  // 0 1 / 2 3
    TavikDisplay display(image, "t", 0, 0);
    uint32_t* in_place = display.buffer;
    display.display(image);
    // An image of the buffer's own size is rendered into the existing allocation, so a pointer to
    // the buffer stays valid across the call.
    EXPECT_EQ(display.buffer, in_place);

    display.resize(4, 4, false);
    display.display(image);
    const uint32_t a = 0x000000, b = 0x010101, c = 0x020202, d = 0x030303;
    // Going from 2 to 4 gives a step of 0.5, so the source indices are 0, 0, 1, 1 along both axes
    // and each source pixel fills a 2 x 2 block.
    EXPECT_EQ(buffer_of(display), (std::vector<uint32_t>{a, a, b, b, a, a, b, b, c, c, d, d, c, c, d, d}));
    EXPECT_EQ(window(display).pixels(), buffer_of(display));

    display.resize(2, 1, false);
    display.display(ramp(3, 1, 1, 1));
    // Going from 3 to 2 gives a step of 1.5 and the positions 0 and 1.5, cut down to 0 and 1. The
    // third source value is never picked.
    EXPECT_EQ(buffer_of(display), (std::vector<uint32_t>{0x000000, 0x010101}));
}

TEST_F(Render, NormalisationModes) {
    Tavik<unsigned char> image(3, 1, 1, 1);
    image.data[0] = 10, image.data[1] = 15, image.data[2] = 20;
    {  // 1: the image's own range, at every render
        TavikDisplay display(image, "t", 1, 0);
        // The range 10 to 20 is stretched to 0 to 255. The middle value gives 5 * 25.5 = 127.5,
        // which is cut down to 127, or 0x7F.
        EXPECT_EQ(buffer_of(display), (std::vector<uint32_t>{0x000000, 0x7F7F7F, 0xFFFFFF}));
        display.display(flat(3, 1, {77}));
        // A flat image has equal minimum and maximum. The zero range must not be divided by, and
        // each pixel comes out 0.
        EXPECT_EQ(buffer_of(display), std::vector<uint32_t>(3, 0));
    }
    {  // 2: the range of the image the display was opened on, kept; values
       // outside it are clamped
        TavikDisplay display(image, "t", 2, 0);
        EXPECT_EQ(display.norm_min, 10.0);
        EXPECT_EQ(display.norm_max, 20.0);
        Tavik<unsigned char> wider(3, 1, 1, 1);
        wider.data[0] = 5, wider.data[1] = 12, wider.data[2] = 30;
        display.display(wider);
        // With 10 to 20 kept from the first image, 5 clamps to 0, 12 gives 2 * 25.5 = 51 (0x33)
        // and 30 clamps to 255. Had the range been taken again from this image, 5 and 30 would be
        // its ends and 12 would differ.
        EXPECT_EQ(buffer_of(display), (std::vector<uint32_t>{0x000000, 0x333333, 0xFFFFFF}));
    }
    {  // 3: the stored range, computed only when it is inverted
        TavikDisplay display(image, "t", 3, 0);
        EXPECT_EQ(display.norm_max, 0.0);  // 0 to 0: every value above 0 saturates
        EXPECT_EQ(buffer_of(display), std::vector<uint32_t>(3, 0xFFFFFF));
        // A minimum above the maximum asks for a new range: the next render stores 10 and 20
        // before it maps the pixels. Equal ends, as in the 0 to 0 above, do not count as inverted
        // and are used as they are.
        display.norm_min = 1.0;
        display.norm_max = 0.0;
        display.display(image);
        EXPECT_EQ(display.norm_min, 10.0);
        EXPECT_EQ(display.norm_max, 20.0);
        EXPECT_EQ(buffer_of(display), (std::vector<uint32_t>{0x000000, 0x7F7F7F, 0xFFFFFF}));
    }
}

TEST_F(Render, VolumeRendersItsProjectionsScaled) {
    Tavik<unsigned char> volume = ramp(10, 8, 4, 1);
    // The first value fills the corner that no slice covers, so a value of 200 makes that corner
    // easy to tell from a zeroed one.
    volume.data[0] = 200;
    TavikDisplay display;
    // 28 x 24 is exactly twice the 14 x 12 of the projections. The step of 0.5 is exact in
    // floating point, so target pixel x comes from column x / 2 without rounding doubts.
    display.assign(28, 24, "t", 0, 0);
    display.display(volume);
    const Tavik<unsigned char> projections = volume.get_projections(5, 4, 2);
    ASSERT_EQ(projections.width, 14u);
    ASSERT_EQ(projections.height, 12u);
    for (uint32_t y = 0; y < 24; ++y) {
        for (uint32_t x = 0; x < 28; ++x) {
            const uint32_t v = projections.data[x / 2 + 14 * (y / 2)];
            ASSERT_EQ(display.buffer[x + 28 * y], v * 0x010101u) << x << "," << y;
        }
    }
    for (uint32_t y = 8; y < 12; ++y)
        for (uint32_t x = 10; x < 14; ++x) EXPECT_EQ(projections.data[x + 14 * y], 200);
}

TEST_F(Render, EmptyImageThrowsAndLeavesTheBuffer) {
    TavikDisplay display(flat(2, 1, {9}), "t");
    const std::vector<uint32_t> before = buffer_of(display);
    Tavik<unsigned char> empty;
    EXPECT_TAVIK_THROW(display.display(empty), TavikArgumentException,
                       "TavikDisplay::_render_image() : Specified input image (0,0,0,0," + pointer_text(nullptr) +
                           ") is empty.");
    // The emptiness check runs before the buffer is written, so a failed call keeps the last
    // picture.
    EXPECT_EQ(buffer_of(display), before);
}

TEST_F(Render, ProjectionsClampTheirPointAndFillTheCorner) {
    const Tavik<unsigned char> volume = ramp(3, 2, 2, 2);
    // Each coordinate is limited to its last valid index, here width 3, height 2 and depth 2 less
    // one.
    const Tavik<unsigned char> p = volume.get_projections(99, 99, 99);  // taken as (2, 1, 1)
    ASSERT_EQ(p.width, 5u);
    ASSERT_EQ(p.height, 4u);
    ASSERT_EQ(p.channels, 2u);
    for (uint32_t c = 0; c < 2; ++c) {
        EXPECT_EQ(p.data[p.offset(1, 0, 0, c)], volume.data[volume.offset(1, 0, 1, c)]);
        // Column 3 is the first one past the 3 columns of the XY slice, so it shows z 0 at the
        // clamped x of 2. Likewise row 3 on the next line is z 1, since the XZ slice starts at row
        // 2.
        EXPECT_EQ(p.data[p.offset(3, 1, 0, c)], volume.data[volume.offset(2, 1, 0, c)]);
        EXPECT_EQ(p.data[p.offset(0, 3, 0, c)], volume.data[volume.offset(0, 1, 1, c)]);
        // Both channels get the first value of channel 0, not each the first value of its own
        // plane.
        EXPECT_EQ(p.data[p.offset(4, 3, 0, c)], volume.data[0]);
    }
    EXPECT_TRUE(Tavik<unsigned char>().get_projections(0, 0, 0).is_empty());
}

// The plain definition: target index k takes source index trunc(p(k)), p
// accumulated in single precision.
std::vector<uint32_t> reference_indices(uint32_t source, uint32_t target) {
    // The position is a running sum and not k * step, because the two round differently. For 3 to
    // 2 the sum goes 0, 1.5 and the result is 0, 1.
    std::vector<uint32_t> index;
    const float step = static_cast<float>(source) / static_cast<float>(target);
    float p = 0.0f;
    for (uint32_t k = 0; k < target; ++k, p += step) index.push_back(static_cast<uint32_t>(p));
    return index;
}

TEST_F(Render, RescaleMatchesItsDefinition) {
    struct Case {
        uint32_t sw, sh, tw, th;
    };
    for (const Case& c : {Case{3, 1, 2, 1}, Case{2, 2, 5, 7}, Case{7, 5, 3, 2}, Case{256, 360, 517, 123},
                          Case{1, 1, 4, 3}, Case{5, 9, 1, 1}}) {
        // The target starts out filled with a marker, so a pixel that rescaling never writes shows
        // up as a mismatch.
        std::vector<uint32_t> source(c.sw * c.sh), target(c.tw * c.th, 0xDEADu);
        // Multiplying by an odd number modulo 2^32 gives distinct results for distinct indices, so
        // a pixel taken from a wrong index cannot pass.
        for (uint32_t i = 0; i < source.size(); ++i) source[i] = i * 2654435761u;
        TavikDisplay::rescale_buffer(source.data(), c.sw, c.sh, target.data(), c.tw, c.th);
        const std::vector<uint32_t> columns = reference_indices(c.sw, c.tw), rows = reference_indices(c.sh, c.th);
        for (uint32_t y = 0; y < c.th; ++y)
            for (uint32_t x = 0; x < c.tw; ++x)
                ASSERT_EQ(target[x + c.tw * y], source[columns[x] + c.sw * rows[y]])
                    << c.sw << "x" << c.sh << " to " << c.tw << "x" << c.th << " at " << x << "," << y;
    }
    // Single precision is part of the result: here it picks a neighbour of
    // the exact trunc(k * source / target).
    bool differs = false;
    const std::vector<uint32_t> columns = reference_indices(1000, 3000);
    // The integer expression is the exact answer. The float step is one third, which has no exact
    // form, and its error builds up over 3000 additions, so swapping one method for the other
    // would change pixels.
    for (uint32_t k = 0; k < 3000; ++k) differs |= columns[k] != k * 1000 / 3000;
    EXPECT_TRUE(differs);
}

TEST_F(Render, PaintingAClosedDisplayDoesNothing) {
    TavikDisplay display(flat(2, 2, {1}), "t", 0, 3, false, true);
    headless::HeadlessWindow& w = window(display);
    display.display(flat(2, 2, {5}));
    // Rendering to a closed display still fills the buffer, as the next check shows, but nothing
    // is presented, neither at construction nor by display().
    EXPECT_EQ(w.present_count(), 0u);
    EXPECT_EQ(buffer_of(display), std::vector<uint32_t>(4, 0x050505u));
}

}  // namespace
}  // namespace tavik_test
