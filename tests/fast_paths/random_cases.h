// What the differential tests share: the seeded generator, the random shapes
// they draw (sizes 1 and 2, odd sizes, sizes around the vector widths, thin
// and long images), random images, and the switch to the plain forms.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "tavik/image/image.h"
#include "tavik/image/plain_paths_p.h"

namespace tavik_fast_paths {

using Image = tavik_library::Tavik<unsigned char>;

// The seed and the number of rounds of every test: fixed in the test
// command, chosen by tools/soak.sh for its longer runs.
inline unsigned long from_environment(const char* name, unsigned long fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != 0 ? std::strtoul(value, nullptr, 10) : fallback;
}
inline unsigned long seed() { return from_environment("TAVIK_FAST_PATHS_SEED", 1); }
// `rounds` times the TAVIK_FAST_PATHS_ROUNDS factor (1 by default).
inline unsigned long rounds(unsigned long rounds) { return rounds * from_environment("TAVIK_FAST_PATHS_ROUNDS", 1); }

class Random {
public:
    // Each test draws from a stream of its own, so that adding cases to one
    // test leaves the others' cases as they were.
    explicit Random(const std::string& test) {
        uint32_t name = 2166136261u;  // FNV-1a of the test's name
        for (const char c : test) name = (name ^ uint8_t(c)) * 16777619u;
        generator_.seed(name ^ uint32_t(seed()));
    }

    uint32_t below(uint32_t n) { return uint32_t(std::uniform_int_distribution<uint32_t>(0, n - 1)(generator_)); }
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(generator_); }
    bool chance(uint32_t one_in) { return below(one_in) == 0; }
    float real(float low, float high) { return std::uniform_real_distribution<float>(low, high)(generator_); }
    template <typename T>
    T pick(const std::vector<T>& values) {
        return values[below(uint32_t(values.size()))];
    }

    // One extent: 1, 2, odd, next to a vector width in bytes or in doubles,
    // or long.
    uint32_t extent() {
        switch (below(6)) {
            case 0: return 1;
            case 1: return 2;
            case 2: return 2 * below(8) + 3;
            case 3: return pick<uint32_t>({3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65});
            case 4: return uint32_t(between(100, 300));
            default: return uint32_t(between(1, 24));
        }
    }

    // A shape of at most `elements` elements: each extent drawn on its own,
    // so thin and long shapes come as often as square ones; channels stay
    // few (up to 5) unless the shape is thin elsewhere.
    std::vector<uint32_t> shape(uint32_t elements) {
        for (;;) {
            std::vector<uint32_t> s = {extent(), extent(), extent(), chance(4) ? extent() : 1 + below(5)};
            if (uint64_t{s[0]} * s[1] * s[2] * s[3] <= elements) return s;
        }
    }

    Image image(const std::vector<uint32_t>& s) {
        Image picture(s[0], s[1], s[2], s[3]);
        // Now and then few distinct values, so that equal neighbours and the
        // ends of the range (0 and 255) come up often.
        const bool few_values = chance(4);
        for (uint32_t i = 0; i < picture.size(); ++i) {
            picture.data[i] = few_values ? pick<unsigned char>({0, 1, 254, 255}) : uint8_t(below(256));
        }
        return picture;
    }

private:
    std::mt19937 generator_;
};

inline std::string shape_text(const std::vector<uint32_t>& s) {
    return std::to_string(s[0]) + " x " + std::to_string(s[1]) + " x " + std::to_string(s[2]) + " x " +
           std::to_string(s[3]);
}
template <typename T>
std::vector<uint32_t> shape_of(const tavik_library::Tavik<T>& image) {
    return {image.width, image.height, image.depth, image.channels};
}

// Runs `work` with the plain forms taken instead of the fast paths.
template <typename Work>
auto plainly(Work work) {
    struct Restore {
        ~Restore() { tavik_library::detail::set_plain_paths_only(false); }
    } restore;
    tavik_library::detail::set_plain_paths_only(true);
    return work();
}

// Equal shapes and equal elements; a difference is reported by where it is
// and how many elements differ, not by printing both images.
template <typename T>
testing::AssertionResult same_bytes(const tavik_library::Tavik<T>& fast, const tavik_library::Tavik<T>& plain) {
    if (shape_of(fast) != shape_of(plain)) {
        return testing::AssertionFailure() << "fast path gives " << shape_text(shape_of(fast)) << ", plain form "
                                           << shape_text(shape_of(plain));
    }
    size_t differing = 0, first = 0;
    for (size_t i = fast.size(); i-- > 0;) {
        if (fast.data[i] != plain.data[i]) ++differing, first = i;
    }
    if (differing == 0) return testing::AssertionSuccess();
    return testing::AssertionFailure() << differing << " of " << fast.size() << " elements differ, first at "
                                       << first << ": fast " << +fast.data[first] << ", plain " << +plain.data[first];
}

// The trace every failure carries: how to draw the same case again.
inline std::string case_trace(unsigned long round) {
    return "seed " + std::to_string(seed()) + ", round " + std::to_string(round);
}

}  // namespace tavik_fast_paths
