// Displays on the headless screen, and a few ways to look at them.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "tavik/display/display.h"
#include "tavik/display/headless_display.h"

namespace tavik_test {

using namespace tavik_library;
namespace headless = tavik_library::platform::headless;

class HeadlessDisplay : public ::testing::Test {
protected:
    void SetUp() override { headless::select(); }

    static headless::HeadlessWindow& window(const TavikDisplay& display) {
        headless::HeadlessWindow* w = headless::window_of(display);
        if (!w) throw std::runtime_error("display has no headless window");
        return *w;
    }

    static std::vector<uint32_t> history(const std::atomic<uint32_t>* entries, int count) {
        std::vector<uint32_t> values;
        for (int i = 0; i < count; ++i) values.push_back(entries[i]);
        return values;
    }

    static std::vector<uint32_t> buffer_of(const TavikDisplay& display) {
        return std::vector<uint32_t>(display.buffer, display.buffer + display.width * display.height);
    }

    // An image whose every element is its own offset's low 8 bits.
    static Tavik<unsigned char> ramp(uint32_t w, uint32_t h, uint32_t d, uint32_t c) {
        Tavik<unsigned char> image(w, h, d, c);
        for (uint32_t i = 0; i < image.size(); ++i) image.data[i] = static_cast<unsigned char>(i);
        return image;
    }
};

}  // namespace tavik_test
