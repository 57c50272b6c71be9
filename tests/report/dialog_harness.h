// Plays the user on a dialog: runs it on a thread of its own over the
// headless backend and hands the test its display and window once it is
// open. Also reads the dialog's picture back.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "tavik/display/display.h"
#include "tavik/display/headless_display.h"
#include "tavik/report/dialog_p.h"
#include "support/eventually.h"

namespace dialog_test {

using namespace tavik_library;
using platform::headless::HeadlessWindow;

inline constexpr auto patience = std::chrono::seconds(20);

using tavik_test::eventually;

// The picture a window last presented, as 0x00RRGGBB pixels.
struct Picture {
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + static_cast<size_t>(x)]; }
};

inline Picture picture_of(HeadlessWindow& window) {
    Picture picture;
    picture.pixels = window.pixels();
    picture.width = window.presented_width();
    picture.height = window.presented_height();
    return picture;
}

inline uint32_t rgb(const Tavik<unsigned char>& image, uint32_t x, uint32_t y) {
    return (uint32_t{image.data[image.offset(x, y, 0, 0)]} << 16) |
           (uint32_t{image.data[image.offset(x, y, 0, 1)]} << 8) | image.data[image.offset(x, y, 0, 2)];
}

// True when `image` appears in the picture with its top-left corner at (x, y).
inline bool shows(const Picture& picture, const Tavik<unsigned char>& image, int x, int y) {
    if (x < 0 || y < 0 || x + image.width > picture.width || y + image.height > picture.height) return false;
    for (uint32_t j = 0; j < image.height; ++j) {
        for (uint32_t i = 0; i < image.width; ++i) {
            if (picture.at(x + static_cast<int>(i), y + static_cast<int>(j)) != rgb(image, i, j)) return false;
        }
    }
    return true;
}

// Where `image` appears in the picture (the first place, row by row), or (-1, -1).
inline std::pair<int, int> find(const Picture& picture, const Tavik<unsigned char>& image) {
    for (uint32_t y = 0; y + image.height <= picture.height; ++y) {
        for (uint32_t x = 0; x + image.width <= picture.width; ++x) {
            if (shows(picture, image, static_cast<int>(x), static_cast<int>(y))) return {x, y};
        }
    }
    return {-1, -1};
}

struct ButtonBox {
    int x = 0, y = 0, width = 0, height = 0;
};

// The buttons, found from their black bottom edges 12 pixels above the
// dialog's bottom edge, and their height from the white left edge of the
// first one.
inline std::vector<ButtonBox> buttons_in(const Picture& picture) {
    std::vector<ButtonBox> boxes;
    const int row = static_cast<int>(picture.height) - 13;
    for (int x = 1; x + 1 < static_cast<int>(picture.width); ++x) {
        if (picture.at(x, row) != 0) continue;
        ButtonBox box;
        box.x = x;
        while (x + 1 < static_cast<int>(picture.width) && picture.at(x, row) == 0) ++x;
        box.width = x - box.x;
        boxes.push_back(box);
    }
    if (boxes.empty()) return boxes;
    int top = row - 1;
    while (top > 0 && picture.at(boxes[0].x, top) == 0xFFFFFF) --top;
    for (ButtonBox& box : boxes) {
        box.y = top + 1;
        box.height = row - top;
    }
    return boxes;
}

// The dialog that the current test is playing.
class Session {
public:
    // Starts `run` (which opens one dialog) on a thread of its own.
    explicit Session(std::function<void()> run) {
        {
            std::lock_guard<std::mutex> lock(mutex());
            current() = this;
        }
        detail::set_dialog_observer(&Session::opened);
        done_ = std::async(std::launch::async, std::move(run));
    }
    ~Session() {
        if (done_.valid()) done_.wait();
        detail::set_dialog_observer(nullptr);
        std::lock_guard<std::mutex> lock(mutex());
        current() = nullptr;
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Waits until the dialog has opened its window; false when it never did.
    bool wait_open() {
        std::unique_lock<std::mutex> lock(mutex());
        const auto deadline = std::chrono::steady_clock::now() + patience;
        // Woken when the window opens; a dialog that fails before that is
        // noticed within a few milliseconds.
        while (display_ == nullptr) {
            if (finished() || std::chrono::steady_clock::now() > deadline) return false;
            opened_.wait_for(lock, std::chrono::milliseconds(5));
        }
        return true;
    }
    TavikDisplay& display() { return *display_; }
    HeadlessWindow& window() { return *platform::headless::window_of(*display_); }

    // Presses and releases a key that keeps the dialog open, holding it
    // until the dialog has taken it, as a user holds a key long enough.
    void press(uint32_t code) {
        window().press_key(code);
        EXPECT_TRUE(eventually([&] { return display_->key.load() == 0; })) << "key " << code << " never taken";
        window().release_key(code);
    }
    // Presses a key that ends the dialog; true when it did.
    bool press_to_finish(uint32_t code) {
        window().press_key(code);
        return wait_finished();
    }

    bool finished() { return !done_.valid() || done_.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }
    // Waits until the dialog has returned; false when it is still open. May
    // be asked again once it has returned.
    bool wait_finished() {
        if (!done_.valid()) return true;
        if (done_.wait_for(patience) != std::future_status::ready) return false;
        done_.get();
        return true;
    }

private:
    static std::mutex& mutex() {
        static std::mutex instance;
        return instance;
    }
    static Session*& current() {
        static Session* instance = nullptr;
        return instance;
    }
    static void opened(TavikDisplay& display) {
        std::lock_guard<std::mutex> lock(mutex());
        if (current() == nullptr) return;
        current()->display_ = &display;
        current()->opened_.notify_all();
    }

    std::future<void> done_;
    std::condition_variable opened_;
    TavikDisplay* display_ = nullptr;
};

}  // namespace dialog_test
