// Saving flat, synthetic pictures (screenshots of the game, a desktop) as
// PNG: the library's fast and default settings beside OpenCV's PNG writer
// with its defaults and at level 6, and beside plain libpng with each zlib
// strategy and filter choice for the fast setting, in the same run. Each
// reports its file's size ("bytes"). Built only when CMake finds OpenCV.
#include <benchmark/benchmark.h>
#include <png.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <string>
#include <vector>

#include "tavik/files/files.h"
#include "tavik/image/image.h"

using namespace tavik_library;

namespace {

// A game screen: a flat background, rows of flat bricks with a lighter top
// edge, a ball, and lines of text-like marks; interleaved RGB.
std::vector<uint8_t> screenshot(uint32_t width, uint32_t height) {
    std::vector<uint8_t> rgb(size_t{width} * height * 3);
    // One colour for each of the six brick rows, indexed below by row - 4.
    const uint8_t colours[6][3] = {{200, 40, 40}, {230, 150, 30}, {230, 220, 40},
                                   {60, 180, 60}, {50, 100, 220}, {150, 60, 200}};
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t* p = &rgb[(size_t{y} * width + x) * 3];
            // The background goes down first. The tests below then overwrite it in order, so a
            // later shape would win where two met.
            p[0] = 12, p[1] = 16, p[2] = 40;
            // Sizes follow the picture: 256 x 360 gives bricks of 32 x 10, 1920 x 1080 gives 240 x
            // 30. The floor of 4 keeps the divisor from being zero and leaves a brick a face below
            // its edge line.
            const uint32_t brick_w = width / 8, brick_h = std::max(height / 36, 4u);
            const uint32_t row = y / brick_h;
            // The first column and first line of each brick cell stay background, which draws the
            // gaps. At height 360, rows 4 to 9 span y from 40 to 99.
            if (row >= 4 && row < 10 && x % brick_w != 0 && y % brick_h != 0) {
                const uint8_t* c = colours[row - 4];
                const bool edge = y % brick_h == 1;
                // The sum is an int, so 230 + 40 = 270 is capped at 255 before narrowing instead
                // of wrapping to 14.
                for (int i = 0; i < 3; ++i) p[i] = edge ? uint8_t(std::min(255, c[i] + 40)) : c[i];
            }
            const int dx = int(x) - int(width / 2), dy = int(y) - int(height * 2 / 3);
            // Compares squared distances, so no root is needed. At width 256 the limit is 72 + 4 =
            // 76, a radius of nearly 9 pixels.
            if (dx * dx + dy * dy < int(width * width / 900 + 4)) p[0] = p[1] = p[2] = 240;
            // Marks are 9 pixels wide in every 21 and shift 3 pixels left every two lines. The
            // last 8 of each 48 columns stay empty, like spaces between words.
            if (y < height / 24 && ((x / 3 + y / 2) % 7 < 3) && x % 48 < 40) p[0] = p[1] = p[2] = 220;
        }
    }
    return rgb;
}

// Smooth gradients with a little noise (as bench/files_bench.cpp draws).
std::vector<uint8_t> gradients(uint32_t width, uint32_t height) {
    std::vector<uint8_t> rgb(size_t{width} * height * 3);
    uint32_t state = 1;
    for (uint32_t c = 0; c < 3; ++c)
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x) {
                // The fixed seed makes the noise, and so the file sizes, repeatable between runs.
                state = state * 1103515245u + 12345u;
                // Each channel has its own slope: (x + 3y) / 4 for the first, (3x + y) / 4 for the
                // third. The noise adds 0 to 3, and the cast wraps past 255, so large pictures
                // repeat the ramp.
                rgb[(size_t{y} * width + x) * 3 + c] = uint8_t((x * (c + 1) + y * (3 - c)) / 4 + ((state >> 28) & 3));
            }
    return rgb;
}

// Content 0: a screenshot; 1: gradients.
std::vector<uint8_t> content(int64_t kind, uint32_t width, uint32_t height) {
    return kind == 0 ? screenshot(width, height) : gradients(width, height);
}

size_t libpng_size(const std::vector<uint8_t>& rgb, uint32_t width, uint32_t height, int level, int strategy,
                   int filters, const char* path) {
    std::FILE* out = std::fopen(path, "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // With no error callbacks given, libpng reports an error by jumping back here, so this must be
    // set before the calls below.
    if (setjmp(png_jmpbuf(png))) std::abort();
    png_init_io(png, out);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, level);
    png_set_compression_strategy(png, strategy);
    // A single filter bit fixes the filter for every row; with several bits libpng picks one per
    // row.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, filters);
    png_write_info(png, info);
    for (uint32_t y = 0; y < height; ++y) png_write_row(png, rgb.data() + size_t{y} * width * 3);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // The file was opened empty and written in sequence, so the position after the last chunk is
    // its size. It must be read before fclose.
    const long size = std::ftell(out);
    std::fclose(out);
    return size_t(size);
}

// On Linux this is normally a file system held in memory, which keeps disk speed out of the
// timings.
const std::string folder = "/dev/shm";

void sizes(benchmark::internal::Benchmark* b) {
    // The second product adds to the first, giving six runs: three picture sizes, each with both
    // contents.
    b->ArgNames({"width", "height", "content"})->ArgsProduct({{256}, {360}, {0, 1}})->ArgsProduct({{768, 1920}, {1080}, {0, 1}});
    b->Unit(benchmark::kMillisecond);
}

Tavik<unsigned char> planar(const std::vector<uint8_t>& rgb, uint32_t width, uint32_t height) {
    Tavik<unsigned char> image(width, height, 1, 3);
    // Pixel i of channel c moves from i * 3 + c to c * width * height + i. At 256 x 360, the green
    // of pixel 5 goes from 16 to 92165.
    for (size_t i = 0; i < size_t{width} * height; ++i)
        for (uint32_t c = 0; c < 3; ++c) image.data[c * size_t{width} * height + i] = rgb[i * 3 + c];
    return image;
}

size_t file_size(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fclose(f);
    return size_t(size);
}

}  // namespace

// Arguments: width, height; the library's fast setting (0) or its default (1).
static void tavik_save(benchmark::State& state, bool fast) {
    const uint32_t width = uint32_t(state.range(0)), height = uint32_t(state.range(1));
    // The third argument picks the picture; the fast setting comes from the bool parameter.
    const Tavik<unsigned char> image = planar(content(state.range(2), width, height), width, height);
    TavikSaveOptions options;
    options.png_fast = fast;
    // The process id keeps benchmarks running at the same time from writing to one file.
    const std::string path = folder + "/tavik-png-bench-" + std::to_string(getpid()) + ".png";
    for (auto _ : state) image.save(path.c_str(), options);
    // Read after the loop, so it costs no measured time, and before the file is removed.
    state.counters["bytes"] = double(file_size(path));
    std::remove(path.c_str());
}
static void BM_PngFastTavik(benchmark::State& state) { tavik_save(state, true); }
static void BM_PngDefaultTavik(benchmark::State& state) { tavik_save(state, false); }
BENCHMARK(BM_PngFastTavik)->Apply(sizes);
BENCHMARK(BM_PngDefaultTavik)->Apply(sizes);

// cv::imwrite with no parameters, and at compression level 6; to a file as
// the library writes one.
static void opencv_save(benchmark::State& state, int level) {
    const uint32_t width = uint32_t(state.range(0)), height = uint32_t(state.range(1));
    std::vector<uint8_t> bgr = content(state.range(2), width, height);
    // imwrite takes colour pixels in blue, green, red order.
    for (size_t i = 0; i < bgr.size(); i += 3) std::swap(bgr[i], bgr[i + 2]);
    // The Mat only points at bgr's memory, so the vector must outlive it and keep its size.
    const cv::Mat image(int(height), int(width), CV_8UC3, bgr.data());
    std::vector<int> parameters;
    // A negative level leaves the list empty, which selects OpenCV's own defaults.
    if (level >= 0) parameters = {cv::IMWRITE_PNG_COMPRESSION, level};
    const std::string path = folder + "/opencv-png-bench-" + std::to_string(getpid()) + ".png";
    for (auto _ : state) cv::imwrite(path, image, parameters);
    state.counters["bytes"] = double(file_size(path));
    std::remove(path.c_str());
}
static void BM_PngOpenCVDefault(benchmark::State& state) { opencv_save(state, -1); }
static void BM_PngOpenCVLevel6(benchmark::State& state) { opencv_save(state, 6); }
BENCHMARK(BM_PngOpenCVDefault)->Apply(sizes);
BENCHMARK(BM_PngOpenCVLevel6)->Apply(sizes);

// Plain libpng. Arguments: width, height, level, strategy (zlib's Z_*),
// filters (PNG_FILTER_* bits).
static void BM_PngLibpngCandidate(benchmark::State& state) {
    const uint32_t width = uint32_t(state.range(0)), height = uint32_t(state.range(1));
    const std::vector<uint8_t> rgb = content(state.range(5), width, height);
    const std::string path = folder + "/libpng-png-bench-" + std::to_string(getpid()) + ".png";
    size_t bytes = 0;
    for (auto _ : state)
        bytes = libpng_size(rgb, width, height, int(state.range(2)), int(state.range(3)), int(state.range(4)),
                            path.c_str());
    state.counters["bytes"] = double(bytes);
    std::remove(path.c_str());
}
// The three products add up to 12 + 12 + 8 = 32 runs.
BENCHMARK(BM_PngLibpngCandidate)
    ->ArgNames({"width", "height", "level", "strategy", "filters", "content"})
    ->ArgsProduct({{256}, {360}, {1}, {Z_DEFAULT_STRATEGY, Z_RLE}, {PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_PAETH}, {0, 1}})
    ->ArgsProduct({{1920}, {1080}, {1}, {Z_DEFAULT_STRATEGY, Z_RLE}, {PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_PAETH}, {0, 1}})
    ->ArgsProduct({{1920}, {1080}, {6}, {Z_DEFAULT_STRATEGY, Z_RLE}, {PNG_FILTER_SUB, PNG_ALL_FILTERS}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
