// Reads a fuzz input as a stream of arguments. Past the end every read
// returns 0, so any byte string is a complete program. Each kind of argument
// mostly yields small values, sometimes the values at the edges of its type
// and sometimes raw bits, so that short inputs reach both the ordinary paths
// and the limits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace tavik_fuzz {

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool done() const { return position_ >= size_; }

    uint8_t byte() { return position_ < size_ ? data_[position_++] : 0; }

    uint32_t raw32() {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value |= uint32_t{byte()} << (8 * i);
        return value;
    }

    bool flag() { return byte() & 1; }

    // 0 to n - 1, for n at most 256.
    uint32_t pick(uint32_t n) { return byte() % n; }

    // An image dimension or a count.
    uint32_t dimension() {
        static constexpr uint32_t edges[] = {0, 1, 2, 3, 255, 256, 65535, 65536, 0x7FFFFFFFu,
                                             0x80000000u, 0xFFFFFFFFu, 0x10000u + 1};
        const uint8_t selector = byte();
        if (selector < 160) return selector % 9;
        if (selector < 208) return selector % 33;
        if (selector < 244) return edges[selector % std::size(edges)];
        return raw32();
    }

    // A signed coordinate, position or size.
    int32_t coordinate() {
        static constexpr int32_t edges[] = {std::numeric_limits<int32_t>::min(),
                                            std::numeric_limits<int32_t>::min() + 1,
                                            -(1 << 30), -65536, -257, -100, -50, -1, 0, 1, 255, 256,
                                            65536, 1 << 30,
                                            std::numeric_limits<int32_t>::max() - 1,
                                            std::numeric_limits<int32_t>::max()};
        const uint8_t selector = byte();
        if (selector < 128) return int32_t(selector % 40) - 12;
        if (selector < 200) return int8_t(byte());
        if (selector < 244) return edges[selector % std::size(edges)];
        return int32_t(raw32());
    }

    // A single-precision argument: opacities, radii, sigmas.
    float real() {
        static constexpr float edges[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, -0.5f, 0.999999f, 1.000001f,
                                          2.0f, 1e-7f, 1e-30f, 255.0f, 256.0f, 1e6f, 1e10f,
                                          std::numeric_limits<float>::max(),
                                          -std::numeric_limits<float>::max(),
                                          std::numeric_limits<float>::denorm_min(),
                                          std::numeric_limits<float>::infinity(),
                                          -std::numeric_limits<float>::infinity(),
                                          std::numeric_limits<float>::quiet_NaN()};
        const uint8_t selector = byte();
        if (selector < 112) return float(int(selector % 33) - 8) / 4.0f;
        if (selector < 240) return edges[selector % std::size(edges)];
        const uint32_t bits = raw32();
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    double real64() { return real(); }

    // Up to `limit` bytes of text, never containing a zero byte.
    std::string text(size_t limit) {
        std::string result;
        const size_t length = pick(uint32_t(limit + 1));
        for (size_t i = 0; i < length; ++i) {
            const uint8_t selector = byte();
            // Printable letters, tabs and newlines mostly, any byte sometimes.
            static constexpr char common[] = "AbQ \t\n\r~0";
            char c = selector < 128 ? common[selector % (sizeof common - 1)] : char(selector);
            if (c == 0) c = 1;
            result.push_back(c);
        }
        return result;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};

}  // namespace tavik_fuzz
