// Shared by the image-file tests: a fresh folder per test, reading a file's
// pixels through ImageMagick, and comparing images.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tavik/tavik.h"

namespace tavik_test {

using namespace tavik_library;

class FilesTest : public ::testing::Test {
protected:
    std::filesystem::path folder;

    void SetUp() override {
        char name[] = "/tmp/tavik-files-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::string path(const std::string& name) const { return (folder / name).string(); }
};

inline std::vector<uint8_t> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The pixels ImageMagick reads from `file`, as interleaved RGBA samples of
// `bits` (8, or 16 read most significant byte first).
inline std::vector<uint32_t> imagemagick_rgba(const std::string& file, int bits) {
    const std::string command =
        "/usr/bin/convert '" + file + "' -depth " + std::to_string(bits) + " -endian MSB rgba:- 2>/dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return {};
    std::vector<uint8_t> bytes;
    uint8_t block[4096];
    for (size_t got; (got = std::fread(block, 1, sizeof block, pipe)) > 0;) bytes.insert(bytes.end(), block, block + got);
    pclose(pipe);
    std::vector<uint32_t> samples;
    for (size_t i = 0; i + bits / 8 <= bytes.size(); i += bits / 8) {
        samples.push_back(bits == 8 ? bytes[i] : (uint32_t{bytes[i]} << 8) | bytes[i + 1]);
    }
    return samples;
}

// An image's pixels as RGBA samples: grey gives three equal colours, and an
// image without alpha is opaque at `opaque`.
template <typename T>
std::vector<uint32_t> as_rgba(const Tavik<T>& image, uint32_t opaque) {
    const size_t plane = size_t{image.width} * image.height;
    std::vector<uint32_t> samples;
    const bool grey = image.channels <= 2, alpha = image.channels % 2 == 0;
    for (size_t i = 0; i < plane; ++i) {
        for (uint32_t c = 0; c < 3; ++c) samples.push_back(static_cast<uint32_t>(image.data[(grey ? 0 : c) * plane + i]));
        samples.push_back(alpha ? static_cast<uint32_t>(image.data[(image.channels - 1) * plane + i]) : opaque);
    }
    return samples;
}

template <typename T>
std::vector<T> elements(const Tavik<T>& image) {
    return image.is_empty() ? std::vector<T>{} : std::vector<T>(image.data, image.data + image.size());
}

}  // namespace tavik_test
