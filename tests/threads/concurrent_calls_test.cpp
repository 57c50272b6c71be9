// The calls documented as safe to make at once from several threads, made at
// once: each thread loads, saves, resizes, filters and draws on images of its
// own, reads one image all threads share through its const members, and
// meets failures of files, with the results of one thread alone. Under
// ThreadSanitizer (the test command's second stage) any race among them
// fails the run.
#include <gtest/gtest.h>

// Image files are not in Windows or web builds yet.
#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)  // builds without image files

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tavik/image/image.h"
#include "tavik/image/stats.h"
#include "tavik/report/exception.h"
#include "support/image_values.h"

using namespace tavik_library;
using tavik_test::random_image;
using tavik_test::values_of;
using Image = Tavik<unsigned char>;

namespace {

// What one thread does, all of it on its own images except `shared`, which
// it only reads. The result gathers every value computed.
std::vector<double> work_of_one_thread(const Image& shared, const std::string& folder, int index) {
    std::vector<double> values;
    auto keep = [&values](const auto& image) {
        for (uint32_t i = 0; i < image.size(); ++i) values.push_back(double(image.data[i]));
    };
    const std::string own = folder + "/picture" + std::to_string(index) + ".png";
    random_image(37, 29, 1, 3, unsigned(index)).save(own.c_str());
    Image picture = Image::get_load(own.c_str());
    picture.save((folder + "/copy" + std::to_string(index) + ".ppm").c_str());
    for (uint32_t mode = 0; mode <= 5; ++mode) keep(picture.get_resize(53, 17, 1, 3, mode, 1));
    keep(picture.get_resize(9, 7, 1, 3, TavikInterpolation::area));
    picture.blur(1.5f, 2.5f, 0);
    keep(picture.get_erosion(3));
    const unsigned char ink[3] = {250, 20, 90};
    picture.draw_text("Score : 12/80", 1, 1, ink, nullptr, 13).draw_ellipse(18, 14, 9, 4, 1, 1, ink, 0.5f);
    picture.draw_rectangle(3, 3, 12, 9, ink, 0.25f).draw_line(0, 28, 36, 0, ink);
    keep(picture);
    Tavik<float> wide(picture);
    wide.blur(2, 2, 0).draw_text("float", 0, 0, nullptr, nullptr, 9);
    keep(wide.get_resize(11, 13, 1, 3, TavikInterpolation::cubic_b_spline));
    // The shared image, read through const members only.
    keep(shared.get_resize(40, 30, 1, 3, 3, -1));
    keep(shared.get_crop(2, 3, 20, 17));
    keep(shared.get_erosion(2));
    const TavikStats stats(shared, true);
    values.push_back(stats.mean + stats.variance + shared.sum());
    // A file that is missing, reported by the exception alone.
    try {
        Image::get_load((folder + "/absent" + std::to_string(index) + ".png").c_str());
    } catch (const TavikFileException& failure) {
        values.push_back(double(std::string(failure.what()).size()));
    }
    return values;
}

}  // namespace

TEST(ConcurrentCalls, DifferentImagesOnSeveralThreadsGiveTheOneThreadResults) {
    char name[] = "/tmp/tavik_threads_XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    const std::string folder = name;
    const Image shared = random_image(64, 48, 1, 3, 99);
    constexpr int thread_count = 6;
    std::vector<std::vector<double>> alone(thread_count), together(thread_count);
    for (int t = 0; t < thread_count; ++t) alone[t] = work_of_one_thread(shared, folder, t);
    std::vector<std::thread> threads;
    for (int t = 0; t < thread_count; ++t) {
        threads.emplace_back([&, t] { together[t] = work_of_one_thread(shared, folder, t); });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < thread_count; ++t) EXPECT_EQ(together[t], alone[t]) << "thread " << t;
    EXPECT_EQ(std::system(("rm -rf '" + folder + "'").c_str()), 0);
}

#endif
