// The display on a real X server under long use: many windows opened and
// closed, and a flood of real input from outside while the program reads
// nothing.
#include <dirent.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "tavik/display/display.h"
#include "tavik/display/native_display_p.h"
#include "support/x_server.h"
#include "tavik/report/exception.h"
#include "tests/soak/memory_p.h"

namespace {

using tavik_library::Tavik;
using tavik_library::TavikDisplay;
using namespace tavik_test;
namespace platform = tavik_library::platform;
namespace x11 = tavik_library::platform::x11;

// Entries of a /proc/self folder, "." and ".." left out.
uint32_t entries_of(const char* folder) {
    uint32_t count = 0;
    if (DIR* dir = opendir(folder)) {
        while (const dirent* entry = readdir(dir)) count += entry->d_name[0] != '.';
        closedir(dir);
    }
    return count;
}

uint32_t open_descriptors() { return entries_of("/proc/self/fd"); }
uint32_t threads() { return entries_of("/proc/self/task"); }

// The scheduler states of every thread but this one ('S' sleeping, 'R'
// running, ...).
std::string other_thread_states() {
    std::string states;
    const std::string self = std::to_string(gettid());
    if (DIR* dir = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(dir)) {
            if (entry->d_name[0] == '.' || self == entry->d_name) continue;
            std::ifstream stat(std::string("/proc/self/task/") + entry->d_name + "/stat");
            std::string line;
            std::getline(stat, line);
            const size_t end_of_name = line.rfind(')');
            if (end_of_name != std::string::npos && end_of_name + 2 < line.size()) states += line[end_of_name + 2];
        }
        closedir(dir);
    }
    return states;
}

class X11Soak : public testing::Test {
protected:
    void SetUp() override { platform::select_backend(platform::Backend::x11); }
};

}  // namespace

TEST_F(X11Soak, OpenAndCloseCyclesLeaveNothingBehind) {
    constexpr int cycles = 200;
    XServer server;
    // Another client stays connected, as on any desktop: a server whose last
    // client leaves resets itself, which makes each cycle twenty times slower.
    Observer observer;
    const Tavik<unsigned char> image(64, 48, 1, 3, 90);
    const uint32_t descriptors_before = open_descriptors();
    const uint32_t threads_before = threads();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < cycles; ++i) {
        std::optional<TavikDisplay> opened;
        try {
            opened.emplace(image, "cycle");
        } catch (const tavik_library::TavikException& e) {
            FAIL() << "cycle " << i << ": " << e.message;
        }
        TavikDisplay& display = *opened;
        ASSERT_NE(x11::window_id(display), 0u) << "cycle " << i;
        ASSERT_EQ(threads(), threads_before + 1) << "cycle " << i << ": one window thread";
        display.reset();
        ASSERT_EQ(open_descriptors(), descriptors_before) << "cycle " << i;
        // A joined thread may linger in the task list for a moment.
        ASSERT_TRUE(eventually([&] { return threads() == threads_before; })) << "cycle " << i;
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    std::printf("x11 cycles: %d opened and closed in %.2f s\n", cycles, elapsed.count());
}

TEST_F(X11Soak, FloodOfRealInput) {
    constexpr int motions = 10000;
    constexpr int keys = 300;
    constexpr int width = 200;
    constexpr int height = 100;
    XServer server;
    Observer observer;
    TavikDisplay display(Tavik<unsigned char>(width, height, 1, 3, 40), "flood");
    const xcb_window_t id = x11::window_id(display);
    ASSERT_TRUE(eventually([&] { return observer.mapped(id); }));
    ASSERT_EQ(run({"xdotool", "windowfocus", "--sync", std::to_string(id)}), 0);
    const auto [left, top] = observer.position(id);

    // One xdotool run moves the pointer through `count` distinct positions
    // inside the window; the last one is (x, y) of motion count - 1.
    const auto position = [](int i) { return std::pair{i % width, (i / width) % height}; };
    const auto move_through = [&](int count) {
        std::vector<std::string> command{"xdotool"};
        for (int i = 0; i < count; ++i) {
            const auto [x, y] = position(i);
            command.insert(command.end(), {"mousemove", std::to_string(left + x), std::to_string(top + y)});
        }
        return run(command);
    };
    // Key taps a, b, c, ... recorded as codes 65, 66, 67, ...
    const auto tap_keys = [&](int count) {
        std::vector<std::string> command{"xdotool", "key", "--delay", "0"};
        for (int i = 0; i < count; ++i) command.push_back(std::string(1, char('a' + i % 26)));
        return run(command);
    };

    // A first flood as warm-up, so that what the connection and the
    // allocator take once is not counted as growth.
    ASSERT_EQ(move_through(1000), 0);
    const auto [warm_x, warm_y] = position(999);
    ASSERT_TRUE(eventually([&] { return display.mouse_x == warm_x && display.mouse_y == warm_y; }));
    ASSERT_EQ(tap_keys(26), 0);
    ASSERT_TRUE(eventually([&] { return display.key == 0u && display.key_history[1] == 90u; }));
    ASSERT_TRUE(eventually([&] { return other_thread_states() == "S"; }));
    const uint64_t heap_before = tavik_soak::heap_bytes();

    display.has_event = false;
    auto waiter = std::async(std::launch::async, [&] { display.wait(); });
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(move_through(motions), 0);
    const auto [last_x, last_y] = position(motions - 1);
    EXPECT_TRUE(eventually([&] { return display.mouse_x == last_x && display.mouse_y == last_y; }))
        << "the newest position recorded is (" << display.mouse_x << ", " << display.mouse_y << ")";
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(waiter.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "the waiter did not wake";

    ASSERT_EQ(tap_keys(keys), 0);
    const uint32_t last_key = 'A' + (keys - 1) % 26;
    EXPECT_TRUE(eventually([&] { return display.key == 0u && display.key_history[1] == last_key; }))
        << "key " << display.key << ", before it " << display.key_history[1];
    // Presses and releases alternate, so no two events of one kind follow
    // each other and nothing is merged: the 256 entries are the newest 128
    // taps, a release (0) and before it the press of the letter typed.
    for (int i = 0; i < 256; ++i) {
        const uint32_t want = i % 2 == 0 ? 0u : uint32_t('A' + (keys - 1 - i / 2) % 26);
        ASSERT_EQ(display.key_history[i], want) << "entry " << i;
    }

    // The window thread goes back to sleep, and the flood left nothing held.
    EXPECT_TRUE(eventually([&] { return other_thread_states() == "S"; })) << other_thread_states();
    const int64_t heap_growth = int64_t(tavik_soak::heap_bytes()) - int64_t(heap_before);
    std::printf("x11 flood: %d motions through xdotool recorded in %.2f s (%.0f per s); heap %+lld bytes\n", motions,
                elapsed.count(), motions / elapsed.count(), static_cast<long long>(heap_growth));
    EXPECT_LT(heap_growth, 64 * 1024);
    EXPECT_FALSE(x11::connection_lost(display));
}
