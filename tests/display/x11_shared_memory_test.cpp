// Frames shown through shared memory with the X server, and over the
// connection where memory cannot be shared; no segment outlives its window.
#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>
#include <vector>

#include "lost_window_checks.h"
#include "support/eventually.h"
#include "support/x_server.h"
#include "tavik/display/display.h"
#include "tavik/display/native_display_p.h"
#include "window_pattern.h"

namespace tavik_test {
namespace {

using namespace tavik_library;
namespace x11 = tavik_library::platform::x11;
using std::chrono::seconds;

// The shared-memory segments this process created that still exist, from
// the kernel's table (columns: key shmid perms size cpid ...).
std::vector<int> segments_of_this_process() {
    std::vector<int> ids;
    std::ifstream table("/proc/sysvipc/shm");
    std::string line;
    std::getline(table, line);  // the heading
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        long long key = 0, id = 0, perms = 0, size = 0, creator = 0;
        if (fields >> key >> id >> perms >> size >> creator && creator == getpid()) ids.push_back(int(id));
    }
    return ids;
}

// Every test of the suite leaves no segment behind.
class NoSegmentLeft : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override {
        EXPECT_TRUE(eventually([] { return segments_of_this_process().empty(); }))
            << "a shared-memory segment outlived its window";
    }
};
const bool listening = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new NoSegmentLeft);
    return true;
}();

size_t segment_bytes(int id) {
    shmid_ds status{};
    return shmctl(id, IPC_STAT, &status) == 0 ? status.shm_segsz : 0;
}

class X11SharedMemory : public ::testing::Test {
protected:
    void SetUp() override { platform::select_backend(platform::Backend::x11); }

    // Shows `image` at `scale` and expects the window to hold exactly its pixels.
    static void expect_shown(Observer& observer, TavikDisplay& display, const Tavik<unsigned char>& image,
                             uint32_t scale) {
        const std::vector<uint32_t> want = blocks(expected_pixels(image), image.width, image.height, scale);
        std::vector<uint32_t> got;
        EXPECT_TRUE(eventually([&] {
            got = observer.pixels(x11::window_id(display), image.width * scale, image.height * scale);
            return got == want;
        })) << image.width << " x " << image.height << " at scale " << scale;
    }
};

TEST_F(X11SharedMemory, FramesGoThroughSegmentsTheSizeOfTheWindow) {
    XServer server(2200, 1200);
    Observer observer;
    TavikDisplay display(pattern(61, 37), "shared");
    expect_shown(observer, display, pattern(61, 37), 1);
    ASSERT_TRUE(x11::presents_through_shared_memory(display));

    struct Step {
        uint32_t width, height, scale;
    };
    // The window grows, shrinks and changes scale; each frame is shown
    // whole, from segments of its own size.
    std::vector<int> before = x11::shared_memory_segments(display);
    for (const Step& step : {Step{61, 37, 1}, Step{640, 400, 1}, Step{256, 360, 3}, Step{33, 17, 2}, Step{1920, 1080, 1}}) {
        const Tavik<unsigned char> image = pattern(step.width, step.height);
        display.set_scale(step.scale);
        display.assign(step.width, step.height, "shared");
        display.display(image);
        expect_shown(observer, display, image, step.scale);
        const std::vector<int> ids = x11::shared_memory_segments(display);
        ASSERT_EQ(ids.size(), 2u);
        for (const int id : ids) EXPECT_EQ(segment_bytes(id), size_t{step.width} * step.scale * step.height * step.scale * 4);
        if (step.width != 61) {
            for (const int id : before) EXPECT_EQ(segment_bytes(id), 0u) << "an old segment was kept";
        }
        before = ids;
    }
    // Many frames in a row, each a different picture, alternate between the
    // two segments; the last one is what the window shows.
    Tavik<unsigned char> image = pattern(300, 200);
    display.set_scale(1);
    display.assign(300, 200, "shared");
    for (int frame = 0; frame < 100; ++frame) {
        image.data[size_t(frame) * 7] = static_cast<unsigned char>(frame);
        display.display(image);
    }
    expect_shown(observer, display, image, 1);
}

// Where the server cannot share memory with this process, every frame still
// arrives, over the connection.
TEST_F(X11SharedMemory, WithoutSharedMemoryFramesGoOverTheConnection) {
    struct Case {
        const char* what;
        std::vector<std::string> arguments, launcher;
        bool over_tcp;
    };
    const Case cases[] = {
        {"a server without the extension", {"-extension", "MIT-SHM"}, {}, false},
        // A server in an IPC namespace of its own finds no such segment (or
        // another one of the same id): the attach is refused, or the probe
        // reads back other pixels.
        {"a server in another IPC namespace", {}, {"unshare", "--ipc"}, false},
        {"a server reached over TCP, as a remote one is", {"-listen", "tcp"}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        XServer server(1600, 1200, c.arguments, c.launcher);
        if (c.over_tcp) setenv("DISPLAY", ("127.0.0.1" + server.name()).c_str(), 1);
        Observer observer;
        TavikDisplay display(pattern(61, 37), "not shared");
        ASSERT_NE(x11::window_id(display), 0u);
        expect_shown(observer, display, pattern(61, 37), 1);
        EXPECT_FALSE(x11::presents_through_shared_memory(display));
        EXPECT_TRUE(x11::shared_memory_segments(display).empty());
        const Tavik<unsigned char> image = pattern(700, 500);
        display.set_scale(2);
        display.assign(700, 500, "not shared");
        display.display(image);
        expect_shown(observer, display, image, 2);
    }
}

// A server kept from running for a while sends no completions: frames wait
// for one a bounded time, then go over the connection, and once the server
// runs again they go through shared memory again.
TEST_F(X11SharedMemory, AStalledServerHoldsFramesUpOnlyForAWhile) {
    XServer server(1280, 1024);
    Observer observer;
    TavikDisplay display(pattern(256, 360), "stalled");
    Tavik<unsigned char> image = pattern(256, 360);
    display.display(image);
    ASSERT_TRUE(x11::presents_through_shared_memory(display));
    server.pause();
    // Two frames take the two segments; the third waits for a completion in
    // vain, then is put over the connection (which the server reads once it
    // runs again).
    auto program = std::async(std::launch::async, [&] {
        for (int frame = 0; frame < 4; ++frame) {
            image.data[frame] = static_cast<unsigned char>(200 + frame);
            display.display(image);
        }
    });
    EXPECT_EQ(program.wait_for(std::chrono::milliseconds(500)), std::future_status::timeout) << "no frame waited";
    server.resume();
    EXPECT_EQ(program.wait_for(seconds(60)), std::future_status::ready);
    expect_shown(observer, display, image, 1);
    EXPECT_TRUE(x11::presents_through_shared_memory(display));
    for (int frame = 0; frame < 10; ++frame) {
        image.data[1000 + frame] = static_cast<unsigned char>(frame);
        display.display(image);
    }
    expect_shown(observer, display, image, 1);
}

// The server ends while frames are being put through shared memory: the
// display closes, nothing waits for a completion that will not come, and
// the segments go with the window.
TEST_F(X11SharedMemory, AServerKilledMidPresentLeavesNoSegment) {
    for (const uint32_t size : {256u, 1920u}) {
        SCOPED_TRACE(size);
        auto server = std::make_unique<XServer>(2000, 2000);
        auto display = std::make_unique<TavikDisplay>(pattern(size, size / 2), "killed");
        const Tavik<unsigned char> frame = pattern(size, size / 2);
        display->display(frame);
        ASSERT_TRUE(x11::presents_through_shared_memory(*display));
        std::atomic<bool> stop{false};
        std::atomic<int> frames{0};
        auto program = std::async(std::launch::async, [&] {
            while (!stop) {
                display->display(frame);
                ++frames;
            }
        });
        ASSERT_TRUE(eventually([&] { return frames > 20; }));
        server->kill_now();
        EXPECT_TRUE(eventually([&] { return display->is_closed.load(); }));
        stop = true;
        EXPECT_EQ(program.wait_for(seconds(30)), std::future_status::ready);
        expect_stays_closed(*display);
        display.reset();
        EXPECT_TRUE(segments_of_this_process().empty());
    }
}

}  // namespace
}  // namespace tavik_test
