// A filled ellipse and 1000 lines on the game's frame size, each beside
// plain fills of the same pixels.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tavik/image/image.h"

using namespace tavik_library;
using Image = Tavik<unsigned char>;

namespace {

const unsigned char colour[3] = {200, 120, 40};

struct Segment {
    int x0, y0, x1, y1;
};

// 1000 segments with ends inside and outside a 256 x 360 frame, always the same.
std::vector<Segment> segments() {
    std::vector<Segment> list;
    uint32_t state = 777;
    const auto next = [&](int range) {
        state = state * 1103515245u + 12345u;
        return int((state >> 8) % uint32_t(range)) - 40;
    };
    for (int i = 0; i < 1000; ++i) list.push_back({next(336), next(440), next(336), next(440)});
    return list;
}

}  // namespace

// Radii 100 and 60 along (3, 1), opaque and at half opacity.
static void BM_FilledEllipse(benchmark::State& state) {
    Image image(256, 360, 1, 3, 0);
    const float opacity = state.range(0) == 1 ? 1.0f : 0.5f;
    for (auto _ : state) {
        image.draw_ellipse(128, 180, 100.0f, 60.0f, 3.0f, 1.0f, colour, opacity);
        benchmark::DoNotOptimize(image.data);
    }
}
BENCHMARK(BM_FilledEllipse)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// The rows of the same ellipse filled with memset, its spans taken from one draw.
static void BM_FilledEllipseMemsetBaseline(benchmark::State& state) {
    Image probe(256, 360, 1, 1, 0);
    const unsigned char one = 1;
    probe.draw_ellipse(128, 180, 100.0f, 60.0f, 3.0f, 1.0f, &one);
    struct Span {
        uint32_t offset, length;
    };
    std::vector<Span> spans;
    for (uint32_t y = 0; y < probe.height; ++y) {
        const unsigned char* row = probe.data + y * probe.width;
        const unsigned char* first = std::find(row, row + probe.width, 1);
        if (first == row + probe.width) continue;
        const uint32_t length = uint32_t(std::count(row, row + probe.width, 1));
        spans.push_back({uint32_t(first - probe.data), length});
    }
    Image image(256, 360, 1, 3, 0);
    for (auto _ : state) {
        for (uint32_t k = 0; k < 3; ++k) {
            unsigned char* const plane = image.data + k * 256 * 360;
            for (const Span& span : spans) std::memset(plane + span.offset, colour[k], span.length);
        }
        benchmark::DoNotOptimize(image.data);
    }
}
BENCHMARK(BM_FilledEllipseMemsetBaseline)->Unit(benchmark::kMicrosecond);

static void BM_Lines1000(benchmark::State& state) {
    const std::vector<Segment> list = segments();
    Image image(256, 360, 1, 3, 0);
    const uint32_t pattern = uint32_t(state.range(0));
    for (auto _ : state) {
        for (const Segment& s : list) image.draw_line(s.x0, s.y0, s.x1, s.y1, colour, pattern);
        benchmark::DoNotOptimize(image.data);
    }
}
BENCHMARK(BM_Lines1000)->Arg(0xFFFFFFFF)->Arg(0xAAAAAAAA)->Unit(benchmark::kMicrosecond);

// As many pixels per segment as its unclipped length, written as row fills.
static void BM_Lines1000MemsetBaseline(benchmark::State& state) {
    const std::vector<Segment> list = segments();
    Image image(256, 360, 1, 3, 0);
    for (auto _ : state) {
        for (const Segment& s : list) {
            const size_t length = size_t(std::min(255, std::max(std::abs(s.x1 - s.x0), std::abs(s.y1 - s.y0)) + 1));
            const size_t row = size_t(std::clamp(s.y0, 0, 359)) * 256;
            for (uint32_t k = 0; k < 3; ++k) std::memset(image.data + k * 256 * 360 + row, colour[k], length);
        }
        benchmark::DoNotOptimize(image.data);
    }
}
BENCHMARK(BM_Lines1000MemsetBaseline)->Unit(benchmark::kMicrosecond);
