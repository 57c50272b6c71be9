// Shared by the Windows image-file tests: a fresh folder per test, and the
// images' samples.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tavik/tavik.h"

namespace tavik_test {

using namespace tavik_library;

// Makes a folder under the system's temporary directory before a test's body runs and removes it
// afterwards. Tests name files in it through path(), whose UTF-8 strings go to the library. The
// free functions go round the library to set up or check a file's raw bytes, and turn images into
// vectors that compare by value.
class WindowsFilesTest : public ::testing::Test {
protected:
    std::filesystem::path folder;

    void SetUp() override {
        wchar_t temporary[MAX_PATH + 1];
        ASSERT_NE(GetTempPathW(MAX_PATH + 1, temporary), 0u);
        folder = std::filesystem::path(temporary) /
                 ("tavik-files-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount64()));
        // False for a folder that already exists, so a name clash fails the test instead of
        // sharing files.
        ASSERT_TRUE(std::filesystem::create_directories(folder));
    }
    void TearDown() override {
        // With an error code remove_all does not throw: a file still held open leaves the folder
        // behind without failing the test.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    // As UTF-8, the form the library takes; Windows' own separator.
    std::string path(const std::string& name) const { return utf8(folder) + "\\" + name; }
    static std::string utf8(const std::filesystem::path& path) {
        const std::u8string text = path.u8string();
        return {text.begin(), text.end()};
    }
    // The names in the folder, as UTF-8.
    std::vector<std::string> listing() const {
        // Directory order is unspecified, so sort before comparing several names.
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            names.push_back(utf8(entry.path().filename()));
        }
        return names;
    }
};

inline std::vector<uint8_t> read_bytes(const std::filesystem::path& path) {
    // A file that cannot be opened gives an empty vector, just like an empty file.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_bytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Sizes are not compared: 2 x 3 and 3 x 2 images can give equal vectors.
template <typename T>
std::vector<T> elements(const Tavik<T>& image) {
    return image.is_empty() ? std::vector<T>{} : std::vector<T>(image.data, image.data + image.size());
}

}  // namespace tavik_test
