// Large results, one thread: 2x nearest and linear resizes of 2048² and
// 4096² x 3 and the 3 x 3 erosion of 4096² x 3, the library's new result
// each call beside OpenCV writing into a Mat it keeps (and into a new one),
// on the same bytes in the same run. Built only when CMake finds OpenCV.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "tavik/image/image.h"
#include "tavik/image/memory.h"
#include "tavik/threads/threads.h"

using namespace tavik_library;

namespace {

// Pseudo-random bytes, interleaved for OpenCV and planar for the library.
cv::Mat textured_mat(int width, int height) {
    cv::Mat image(height, width, CV_8UC3);
    uint32_t state = 12345;
    for (size_t i = 0; i < image.total() * 3; ++i) {
        state = state * 1103515245u + 12345u;
        image.data[i] = uint8_t(state >> 24);
    }
    return image;
}

Tavik<unsigned char> planar(const cv::Mat& mat) {
    Tavik<unsigned char> image(uint32_t(mat.cols), uint32_t(mat.rows), 1, 3);
    const size_t plane = mat.total();
    for (size_t i = 0; i < plane; ++i)
        for (size_t c = 0; c < 3; ++c) image.data[c * plane + i] = mat.data[i * 3 + c];
    return image;
}

void resize_args(benchmark::internal::Benchmark* b) {
    b->ArgNames({"mode", "side"})->ArgsProduct({{1, 3}, {2048, 4096}})->Unit(benchmark::kMillisecond);
}

}  // namespace

// Arguments: the library's mode (1 nearest, 3 linear), source side. Without
// reuse, the kept buffer is released after each call, as before it was kept.
static void tavik_resize(benchmark::State& state, bool reuse) {
    tavik::set_threads(1);
    const int side = int(state.range(1));
    const Tavik<unsigned char> source = planar(textured_mat(side, side));
    for (auto _ : state) {
        {
            Tavik<unsigned char> out = source.get_resize(2 * side, 2 * side, 1, 3, uint32_t(state.range(0)), -1);
            benchmark::DoNotOptimize(out.data);
        }
        if (!reuse) tavik::release_memory();
    }
    tavik::release_memory();
}
static void BM_LargeResize2xTavik(benchmark::State& state) { tavik_resize(state, true); }
static void BM_LargeResize2xTavikWithoutReuse(benchmark::State& state) { tavik_resize(state, false); }
BENCHMARK(BM_LargeResize2xTavik)->Apply(resize_args);
BENCHMARK(BM_LargeResize2xTavikWithoutReuse)->Apply(resize_args);

static void opencv_resize(benchmark::State& state, bool existing) {
    cv::setNumThreads(0);
    const int side = int(state.range(1));
    const cv::Mat image = textured_mat(side, side);
    const int interpolation = state.range(0) == 1 ? cv::INTER_NEAREST : cv::INTER_LINEAR;
    cv::Mat kept;
    for (auto _ : state) {
        cv::Mat fresh;
        cv::Mat& out = existing ? kept : fresh;
        cv::resize(image, out, cv::Size(2 * side, 2 * side), 0, 0, interpolation);
        benchmark::DoNotOptimize(out.data);
    }
}
static void BM_LargeResize2xOpenCVExistingMat(benchmark::State& state) { opencv_resize(state, true); }
static void BM_LargeResize2xOpenCVNewMat(benchmark::State& state) { opencv_resize(state, false); }
BENCHMARK(BM_LargeResize2xOpenCVExistingMat)->Apply(resize_args);
BENCHMARK(BM_LargeResize2xOpenCVNewMat)->Apply(resize_args);

// Argument: reuse (1) or not (0).
static void BM_LargeErosion3Tavik(benchmark::State& state) {
    tavik::set_threads(1);
    const Tavik<unsigned char> source = planar(textured_mat(4096, 4096));
    for (auto _ : state) {
        {
            Tavik<unsigned char> out = source.get_erosion(3);
            benchmark::DoNotOptimize(out.data);
        }
        if (state.range(0) == 0) tavik::release_memory();
    }
    tavik::release_memory();
}
BENCHMARK(BM_LargeErosion3Tavik)->ArgName("reuse")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

static void BM_LargeErosion3OpenCVExistingMat(benchmark::State& state) {
    cv::setNumThreads(0);
    const cv::Mat image = textured_mat(4096, 4096);
    const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3));
    cv::Mat out;
    for (auto _ : state) {
        cv::erode(image, out, kernel);
        benchmark::DoNotOptimize(out.data);
    }
}
BENCHMARK(BM_LargeErosion3OpenCVExistingMat)->Unit(benchmark::kMillisecond);
