// The image files' planar conversions of 8-bit samples, whose byte shuffles
// move 16 pixels at once, against moving each sample, both ways, for every
// channel count and pixel counts on either side of the shuffles' blocks.
#include "random_cases.h"
#include "tavik/files/planar_p.h"

namespace tavik_fast_paths {
namespace {

using tavik_library::files::deinterleave;
using tavik_library::files::interleave;

template <uint32_t channels>
void check_conversions(Random& random, size_t pixels) {
    SCOPED_TRACE(std::to_string(channels) + " channels, " + std::to_string(pixels) + " pixels");
    std::vector<uint8_t> samples(pixels * channels);
    for (auto& s : samples) s = uint8_t(random.below(256));
    // The planes lie apart by more than a plane now and then, as a
    // picture's rows do inside a larger image.
    const size_t plane_size = pixels + (random.chance(2) ? random.below(40) : 0);
    std::vector<unsigned char> planes(plane_size * channels, 0), expected_planes = planes;
    deinterleave<unsigned char, uint8_t, channels>(samples.data(), pixels, planes.data(), plane_size);
    for (size_t i = 0; i < pixels; ++i) {
        for (uint32_t c = 0; c < channels; ++c) expected_planes[c * plane_size + i] = samples[i * channels + c];
    }
    ASSERT_EQ(planes, expected_planes);
    std::vector<uint8_t> back(pixels * channels);
    interleave<unsigned char, uint8_t, channels>(planes.data(), pixels, plane_size, back.data());
    ASSERT_EQ(back, samples);
}

TEST(FastPaths, PlanarConversionsMatchMovingEachSample) {
    Random random("planar");
    for (unsigned long round = 0; round < rounds(1000); ++round) {
        SCOPED_TRACE(case_trace(round));
        const size_t pixels = random.chance(2) ? random.extent() : random.below(16) + 16 * random.below(40);
        switch (random.below(4)) {
            case 0: check_conversions<1>(random, pixels); break;
            case 1: check_conversions<2>(random, pixels); break;
            case 2: check_conversions<3>(random, pixels); break;
            default: check_conversions<4>(random, pixels); break;
        }
        if (HasFatalFailure()) return;
    }
}

}  // namespace
}  // namespace tavik_fast_paths
