// The library's workers: started once and kept, ended by set_threads() and
// at exit, usable again in a child made by fork(); every part of an
// operation runs exactly once, whoever runs it.
#include <gtest/gtest.h>

#if defined(__linux__)
#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "support/eventually.h"
#include "support/image_values.h"
#include "tavik/image/image.h"
#include "tavik/threads/parallel_p.h"
#include "tavik/threads/thread_pool_p.h"
#include "tavik/threads/threads.h"

using namespace tavik_library;

namespace {

// The threads of this process (0 where the system does not list them).
size_t threads_of_this_process() {
    size_t count = 0;
#if defined(__linux__)
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(dir)) count += entry->d_name[0] != '.';
        closedir(dir);
    }
#endif
    return count;
}

// A large enough image that 4 threads split it at the default share.
Tavik<unsigned char> large_image() { return tavik_test::random_image(1024, 1024, 1, 3, 7); }

Tavik<unsigned char> blurred(const Tavik<unsigned char>& image) {
    Tavik<unsigned char> result(image);
    result.blur(3, 3, 0);
    return result;
}

// The threads of this process besides the library's workers; a thread
// started and joined first makes ThreadSanitizer start its own one.
size_t threads_besides_workers() {
    std::thread([] {}).join();
    return threads_of_this_process();
}

class ThreadPool : public ::testing::Test {
protected:
    void TearDown() override {
        tavik::set_threads(1);
        // A joined thread may stay listed a moment longer (under an emulator),
        // the one counted in base_ too.
        EXPECT_TRUE(tavik_test::eventually([&] { return threads_of_this_process() <= base_; }))
            << "a worker outlived set_threads(1)";
    }
    const size_t base_ = threads_besides_workers();
};

TEST_F(ThreadPool, WorkersStartOnceAndEndWithAFewerCount) {
    if (base_ == 0) GTEST_SKIP() << "the system does not list a process's threads";
    const Tavik<unsigned char> image = large_image();
    const auto one = tavik_test::values_of(image.get_resize(2048, 2048, 1, 3, 3, -1));
    tavik::set_threads(4);
    EXPECT_EQ(threads_of_this_process(), base_) << "workers start when first needed";
    for (int call = 0; call < 20; ++call) {
        EXPECT_EQ(tavik_test::values_of(image.get_resize(2048, 2048, 1, 3, 3, -1)), one);
        EXPECT_LE(threads_of_this_process(), base_ + 3);
    }
    EXPECT_EQ(threads_of_this_process(), base_ + 3);
    tavik::set_threads(2);
    EXPECT_TRUE(tavik_test::eventually([&] { return threads_of_this_process() <= base_ + 1; }));
    EXPECT_EQ(tavik_test::values_of(image.get_resize(2048, 2048, 1, 3, 3, -1)), one);
}

// Every part runs once for any number of parts and workers, taken over or
// not, and so does an operation called while another has the workers.
TEST_F(ThreadPool, EveryPartRunsExactlyOnce) {
    struct Counts {
        mutable std::vector<std::atomic<int>> runs;
        explicit Counts(size_t n) : runs(n) {}
    };
    for (const bool take_over : {true, false}) {
        detail::set_taking_over_unstarted_parts(take_over);
        for (const unsigned threads : {2u, 3u, 8u}) {
            tavik::set_threads(threads);
            for (int round = 0; round < 50; ++round) {
                Counts counts(threads);
                detail::run_parts(
                    threads, [](const void* c, size_t part) { ++static_cast<const Counts*>(c)->runs[part]; },
                    &counts);
                for (size_t part = 0; part < threads; ++part) ASSERT_EQ(counts.runs[part].load(), 1) << part;
            }
        }
    }
    detail::set_taking_over_unstarted_parts(true);
}

TEST_F(ThreadPool, AnOperationWhileAnotherHasTheWorkersRunsOnItsOwnThread) {
    tavik::set_threads(2);
    // The first operation's part 1 holds its worker until released.
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        bool held = false, open = false;
    } gate;
    auto first = std::async(std::launch::async, [&] {
        detail::run_parts(
            2,
            [](const void* c, size_t part) {
                auto& g = *const_cast<Gate*>(static_cast<const Gate*>(c));
                if (part == 0) return;
                std::unique_lock<std::mutex> lock(g.mutex);
                g.held = true;
                g.changed.notify_all();
                g.changed.wait(lock, [&] { return g.open; });
            },
            &gate);
    });
    {
        std::unique_lock<std::mutex> lock(gate.mutex);
        ASSERT_TRUE(gate.changed.wait_for(lock, std::chrono::seconds(60), [&] { return gate.held; }));
    }
    const Tavik<unsigned char> image = large_image();
    const auto second = std::async(std::launch::async, [&] { return blurred(image); });
    EXPECT_EQ(second.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    {
        std::lock_guard<std::mutex> lock(gate.mutex);
        gate.open = true;
    }
    gate.changed.notify_all();
    first.get();
}

#if defined(__linux__)
// The child of a fork has none of its parent's workers; it starts its own.
TEST_F(ThreadPool, AChildMadeByForkUsesWorkersOfItsOwn) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer starts no thread in the child of a process with threads";
#endif
    const Tavik<unsigned char> image = large_image();
    const auto one = tavik_test::values_of(blurred(image));
    tavik::set_threads(4);
    EXPECT_EQ(tavik_test::values_of(blurred(image)), one);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const bool same = tavik_test::values_of(blurred(image)) == one;
        tavik::set_threads(1);
        _exit(same ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
}
#endif

}  // namespace
