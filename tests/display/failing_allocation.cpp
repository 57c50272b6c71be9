// A display's whole life, with one of its allocations failing, for each of
// them in turn, on the headless backend, on a real X server and on a Wayland
// compositor (weston, headless): only std::bad_alloc or the library's own
// exceptions may come out, no thread or descriptor may be left behind,
// nothing may leak (the leak sanitizer checks at exit), and a life without
// failures afterwards gives the same pixels.
//   tavik_display_failing_allocation
#include <dirent.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "tavik/display/display.h"
#include "tavik/display/headless_display.h"
#include "tavik/report/exception.h"
#include "tavik/report/report.h"
#include "support/replaced_new.h"
#include "support/weston.h"
#include "support/x_server.h"

namespace {

std::atomic<bool> armed{false};
std::atomic<uint64_t> counted{0};
std::atomic<uint64_t> failing_at{0};

uint32_t entries_of(const char* folder) {
    uint32_t count = 0;
    if (DIR* dir = opendir(folder)) {
        while (readdir(dir)) ++count;
        closedir(dir);
    }
    return count;
}

using tavik_library::Tavik;
using tavik_library::TavikDisplay;

// One life: opened on an image, shown another, moved, resized, retitled,
// its pointer warped, reassigned and reset. What the window showed last.
std::vector<uint32_t> live(const Tavik<unsigned char>& first, const Tavik<unsigned char>& second) {
    TavikDisplay display(first, "life");
    display.display(second);
    display.move(30, 20);
    display.resize(40, 30);
    display.set_title("life %d", 2);
    display.set_mouse(3, 4);
    display.hide_mouse();
    display.show_mouse();
    display.display(first);
    std::vector<uint32_t> shown(display.buffer, display.buffer + size_t{display.width} * display.height);
    display.assign(24, 16, "again");
    display.reset();
    return shown;
}

// Fails allocation 0, 1, 2, ... of a life until a life makes no more; false
// on anything but the allowed exceptions or something left behind.
bool every_allocation_fails_once(const char* backend) {
    Tavik<unsigned char> first(48, 32, 1, 3), second(20, 10, 1, 1);
    for (uint32_t i = 0; i < first.size(); ++i) first.data[i] = static_cast<unsigned char>(i * 7);
    for (uint32_t i = 0; i < second.size(); ++i) second.data[i] = static_cast<unsigned char>(i * 3);
    const uint32_t threads_before = entries_of("/proc/self/task");
    const std::vector<uint32_t> expected = live(first, second);
    // The life's window thread, joined, may linger in the task list for a
    // moment; a thread the first life leaves for good (a library's own)
    // counts from here on.
    for (int wait = 0; wait < 1000 && entries_of("/proc/self/task") > threads_before; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const uint32_t threads = entries_of("/proc/self/task");
    const uint32_t descriptors = entries_of("/proc/self/fd");
    uint64_t failures = 0;
    for (uint64_t n = 0;; ++n) {
        counted = 0;
        failing_at = n;
        armed = true;
        bool failed = false;
        try {
            live(first, second);
        } catch (const std::bad_alloc&) {
            failed = true;
        } catch (const tavik_library::TavikException&) {
            failed = true;
        } catch (...) {
            armed = false;
            std::fprintf(stderr, "%s: allocation %llu let another exception out\n", backend,
                         static_cast<unsigned long long>(n));
            return false;
        }
        const bool reached = counted > n;
        armed = false;
        failures += failed;
        // A joined thread may linger in the task list for a moment.
        for (int wait = 0; wait < 1000 && entries_of("/proc/self/task") != threads; ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (entries_of("/proc/self/task") != threads || entries_of("/proc/self/fd") != descriptors) {
            std::fprintf(stderr, "%s: allocation %llu failing left a thread or a descriptor\n", backend,
                         static_cast<unsigned long long>(n));
            return false;
        }
        if (!reached) break;
    }
    if (live(first, second) != expected) {
        std::fprintf(stderr, "%s: a life after the failures shows other pixels\n", backend);
        return false;
    }
    std::printf("%s: each of %llu allocations of a life failed in turn, %llu lives ended by it\n", backend,
                static_cast<unsigned long long>(counted.load()), static_cast<unsigned long long>(failures));
    return true;
}

}  // namespace

// While armed, allocation number `failing_at` fails.
bool tavik_test::allocation_fails(size_t) {
    return armed.load(std::memory_order_relaxed) && counted.fetch_add(1) == failing_at.load();
}

int main() {
    tavik_library::tavik::set_report_mode(tavik_library::tavik::ReportMode::none);
    tavik_library::platform::headless::select();
    if (!every_allocation_fails_once("headless")) return 1;
    tavik_test::XServer server;
    // Another client stays connected: a server whose last client leaves
    // resets itself, and refuses connections meanwhile.
    tavik_test::Observer observer;
    tavik_library::platform::select_backend(tavik_library::platform::Backend::x11);
    if (!every_allocation_fails_once("x11")) return 1;
    // A compositor without a seat: the window's input devices never come.
    tavik_test::Weston weston;
    tavik_library::platform::select_backend(tavik_library::platform::Backend::wayland);
    return every_allocation_fails_once("wayland") ? 0 : 1;
}
