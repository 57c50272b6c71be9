// OpenCV's versions of the operations that bench/filters_bench.cpp,
// bench/resize_bench.cpp and bench/text_bench.cpp time, on the same sizes and
// the same bytes, one thread: the second baseline of those benchmarks. Built
// only when CMake finds OpenCV (tools/install-deps.sh bench).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace {

// A three-channel image of pseudo-random bytes, as the library's benchmarks use.
cv::Mat textured(int width, int height) {
    cv::Mat image(height, width, CV_8UC3);
    uint32_t state = 12345;
    for (size_t i = 0; i < image.total() * 3; ++i) {
        state = state * 1103515245u + 12345u;
        image.data[i] = uint8_t(state >> 24);
    }
    return image;
}

// One thread, as the library runs.
struct OneThread {
    OneThread() { cv::setNumThreads(0); }
} const one_thread;

}  // namespace

// Arguments: width, height, sigma_x, sigma_y (sigma_y 0: along x only).
static void BM_OpenCVGaussianBlur(benchmark::State& state) {
    const cv::Mat image = textured(int(state.range(0)), int(state.range(1)));
    const double sx = double(state.range(2)), sy = double(state.range(3));
    cv::Mat out;
    for (auto _ : state) {
        if (sy == 0) {
            cv::GaussianBlur(image, out, cv::Size(int(sx * 6 + 1) | 1, 1), sx, 0);
        } else {
            cv::GaussianBlur(image, out, cv::Size(0, 0), sx, sy);
        }
        benchmark::DoNotOptimize(out.data);
    }
}
BENCHMARK(BM_OpenCVGaussianBlur)
    ->Args({256, 360, 1, 8})
    ->Args({2048, 2048, 1, 0})
    ->Args({2048, 2048, 8, 8})
    ->Unit(benchmark::kMillisecond);

static void BM_OpenCVErode3(benchmark::State& state) {
    const cv::Mat image = textured(int(state.range(0)), int(state.range(1)));
    const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3));
    for (auto _ : state) {
        cv::Mat out;
        cv::erode(image, out, kernel);
        benchmark::DoNotOptimize(out.data);
    }
}
BENCHMARK(BM_OpenCVErode3)->Args({256, 360})->Args({2048, 2048})->Unit(benchmark::kMillisecond);

// Arguments: the library's interpolation mode (1 nearest, 3 linear, 5 cubic),
// source width and height; the result is twice the size, a new image each time.
static void BM_OpenCVResize2x(benchmark::State& state) {
    const cv::Mat image = textured(int(state.range(1)), int(state.range(2)));
    const int mode = int(state.range(0));
    const int interpolation = mode == 1 ? cv::INTER_NEAREST : mode == 3 ? cv::INTER_LINEAR : cv::INTER_CUBIC;
    for (auto _ : state) {
        cv::Mat out;
        cv::resize(image, out, cv::Size(image.cols * 2, image.rows * 2), 0, 0, interpolation);
        benchmark::DoNotOptimize(out.data);
    }
}
BENCHMARK(BM_OpenCVResize2x)
    ->ArgNames({"mode", "width", "height"})
    ->Args({1, 256, 360})
    ->Args({3, 256, 360})
    ->Args({5, 256, 360})
    ->Args({1, 2048, 2048})
    ->Args({3, 2048, 2048})
    ->Args({5, 2048, 2048})
    ->Unit(benchmark::kMillisecond);

// The game's "Game Over !" in a font of about the same height (25 pixels).
static void BM_OpenCVPutTextGameOver(benchmark::State& state) {
    cv::Mat frame(360, 256, CV_8UC3, cv::Scalar(40, 40, 40));
    const int face = cv::FONT_HERSHEY_SIMPLEX;
    const double scale = cv::getFontScaleFromHeight(face, 25);
    for (auto _ : state) {
        cv::putText(frame, "Game Over !", cv::Point(40, 185), face, scale, cv::Scalar(255, 255, 255));
        benchmark::DoNotOptimize(frame.data);
    }
}
BENCHMARK(BM_OpenCVPutTextGameOver)->Unit(benchmark::kMicrosecond);
