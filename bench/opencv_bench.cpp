// OpenCV's versions of the operations that bench/filters_bench.cpp,
// bench/resize_bench.cpp and bench/text_bench.cpp time, on the same sizes and
// the same bytes, one thread: the second baseline of those benchmarks. Built
// only when CMake finds OpenCV (tools/install-deps.sh bench).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "tavik/image/image.h"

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

// Arguments: source side, target side; BM_ResizeArea's sizes and bytes.
static void BM_OpenCVResizeArea(benchmark::State& state) {
    const cv::Mat image = textured(int(state.range(0)), int(state.range(0)));
    const int target = int(state.range(1));
    for (auto _ : state) {
        cv::Mat out;
        cv::resize(image, out, cv::Size(target, target), 0, 0, cv::INTER_AREA);
        benchmark::DoNotOptimize(out.data);
    }
}
BENCHMARK(BM_OpenCVResizeArea)->ArgNames({"from", "to"})->Args({2048, 256})->Args({2048, 554})->Unit(benchmark::kMillisecond);

namespace {

// Pictures of the kinds thumbnails are made of, 2048 x 2048 x 1 x 3: a
// plasma with noise (as a photograph's texture), a smooth gradient, and a
// checkerboard of 3-pixel squares (whose detail aliases when sampled).
tavik_library::Tavik<unsigned char> test_picture(int kind) {
    using tavik_library::Tavik;
    constexpr uint32_t side = 2048;
    Tavik<unsigned char> picture(side, side, 1, 3, 0);
    std::minstd_rand generator(uint32_t(kind) + 1);
    if (kind == 0) {
        std::srand(7);
        picture.draw_plasma(0, 0, int(side) - 1, int(side) - 1);
        for (uint32_t i = 0; i < picture.size(); ++i) {
            const int value = picture.data[i] + int(generator() % 41) - 20;
            picture.data[i] = uint8_t(std::clamp(value, 0, 255));
        }
    } else {
        for (uint32_t c = 0; c < 3; ++c) {
            for (uint32_t y = 0; y < side; ++y) {
                for (uint32_t x = 0; x < side; ++x) {
                    picture.data[picture.offset(x, y, 0, c)] =
                        kind == 1 ? uint8_t((x * 255 / (side - 1) + y * 64 / side + c * 40) % 256)
                                  : uint8_t(((x / 3 + y / 3 + c) % 2) * 255);
                }
            }
        }
    }
    return picture;
}

// The exact mean of `picture` over the box each target element covers, in
// double precision, unrounded: the ideal both resizes approximate.
std::vector<double> exact_means(const tavik_library::Tavik<unsigned char>& picture, int target) {
    const uint32_t side = picture.width, t = uint32_t(target);
    // Weights along one axis: the overlap of target i and source k, in
    // source elements, divided by the target's length.
    std::vector<std::vector<std::pair<uint32_t, double>>> weights(t);
    const double length = double(side) / t;
    for (uint32_t i = 0; i < t; ++i) {
        const double low = i * length, high = (i + 1) * length;
        for (uint32_t k = uint32_t(low); k < side && k < high; ++k) {
            const double part = std::min(high, k + 1.0) - std::max(low, double(k));
            if (part > 0) weights[i].push_back({k, part / length});
        }
    }
    std::vector<double> means(size_t{t} * t * 3, 0.0), row(side);
    for (uint32_t c = 0; c < 3; ++c) {
        for (uint32_t y = 0; y < t; ++y) {
            std::fill(row.begin(), row.end(), 0.0);
            for (const auto& [sy, wy] : weights[y]) {
                for (uint32_t x = 0; x < side; ++x) row[x] += wy * picture.data[picture.offset(x, sy, 0, c)];
            }
            for (uint32_t x = 0; x < t; ++x) {
                double sum = 0;
                for (const auto& [sx, wx] : weights[x]) sum += wx * row[sx];
                means[(size_t{c} * t + y) * t + x] = sum;
            }
        }
    }
    return means;
}

double psnr(const std::vector<double>& ideal, const std::vector<uint8_t>& values) {
    double squares = 0;
    for (size_t i = 0; i < ideal.size(); ++i) squares += (values[i] - ideal[i]) * (values[i] - ideal[i]);
    return 10 * std::log10(255.0 * 255.0 / (squares / double(ideal.size())));
}

}  // namespace

// Not a timing: the quality of the library's area mode beside INTER_AREA, as
// the PSNR of each result against the exact, unrounded mean of every box
// (picture 0 plasma and noise, 1 gradient, 2 checkerboard; factor 2, 3.7 or
// 8; target side 1024, 554 or 256). Read the counters psnr_tavik and
// psnr_opencv, and their difference.
static void BM_AreaQualityBesideOpenCV(benchmark::State& state) {
    const int kind = int(state.range(0)), target = int(state.range(1));
    const tavik_library::Tavik<unsigned char> picture = test_picture(kind);
    const std::vector<double> ideal = exact_means(picture, target);
    tavik_library::Tavik<unsigned char> ours;
    cv::Mat theirs;
    std::vector<cv::Mat> planes;
    for (uint32_t c = 0; c < 3; ++c) {
        planes.emplace_back(int(picture.height), int(picture.width), CV_8UC1,
                            const_cast<unsigned char*>(picture.data + picture.offset(0, 0, 0, c)));
    }
    cv::Mat interleaved;
    cv::merge(planes, interleaved);
    for (auto _ : state) {
        ours = picture.get_resize(target, target, 1, 3, tavik_library::TavikInterpolation::area);
        cv::resize(interleaved, theirs, cv::Size(target, target), 0, 0, cv::INTER_AREA);
    }
    std::vector<cv::Mat> their_planes;
    cv::split(theirs, their_planes);
    std::vector<uint8_t> their_values;
    for (const cv::Mat& plane : their_planes) their_values.insert(their_values.end(), plane.datastart, plane.dataend);
    const double tavik_psnr = psnr(ideal, std::vector<uint8_t>(ours.data, ours.data + ours.size()));
    const double opencv_psnr = psnr(ideal, their_values);
    state.counters["psnr_tavik"] = tavik_psnr;
    state.counters["psnr_opencv"] = opencv_psnr;
    state.counters["tavik_minus_opencv_db"] = tavik_psnr - opencv_psnr;
}
BENCHMARK(BM_AreaQualityBesideOpenCV)
    ->ArgNames({"picture", "to"})
    ->ArgsProduct({{0, 1, 2}, {1024, 554, 256}})
    ->Iterations(1)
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
