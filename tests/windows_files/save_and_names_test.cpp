// Saving and loading on Windows: every format back as it was saved, UTF-8
// names reaching the file system as the names they spell, the target
// replaced in one step or left as it was, and the failures' messages those
// of the Linux build.
#include <gtest/gtest.h>

#include "support/expect_message.h"
#include "windows_files_fixture.h"

namespace tavik_test {
namespace {

using WindowsFiles = WindowsFilesTest;

// A picture with every value of its range somewhere, of `channels` channels.
Tavik<int> ramp(uint32_t channels, int maximum) {
    Tavik<int> image(37, 11, 1, channels);
    for (size_t i = 0; i < image.size(); ++i) image.data[i] = static_cast<int>((i * 7919) % (size_t(maximum) + 1));
    return image;
}

TEST_F(WindowsFiles, EveryFormatLoadsAsItWasSaved) {
    const struct {
        const char* name;
        uint32_t channels;
        bool sixteen_bit;
    } cases[] = {{"a.png", 1, false}, {"b.png", 2, true},  {"c.png", 3, false}, {"d.png", 4, true},
                 {"e.pgm", 1, true},  {"f.ppm", 3, false}, {"g.pam", 4, true},  {"h.PAM", 2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Tavik<int> image = ramp(c.channels, c.sixteen_bit ? 65535 : 255);
        TavikSaveOptions options;
        options.sixteen_bit = c.sixteen_bit;
        image.save(path(c.name).c_str(), options);
        const Tavik<int> loaded = Tavik<int>::get_load(path(c.name).c_str());
        ASSERT_EQ(loaded.channels, c.channels);
        EXPECT_EQ(elements(loaded), elements(image));
    }
    // JPEG is lossy: a smooth picture comes back close, in its channels.
    Tavik<unsigned char> smooth(64, 48, 1, 3);
    for (size_t i = 0; i < smooth.size(); ++i) smooth.data[i] = static_cast<unsigned char>(i % 64 * 2 + i / 3072 * 40);
    smooth.save(path("smooth.jpg").c_str());
    const Tavik<unsigned char> back = Tavik<unsigned char>::get_load(path("smooth.jpg").c_str());
    ASSERT_EQ(back.channels, 3u);
    for (size_t i = 0; i < back.size(); ++i) ASSERT_NEAR(back.data[i], smooth.data[i], 12) << i;
}

TEST_F(WindowsFiles, Utf8NamesAreTheNamesTheySpell) {
    const struct {
        std::string name;
        uint32_t channels;
    } cases[] = {{"\xc4\x89" "apelo.png", 3},                          // ĉapelo
                 {"\xe6\x97\xa5\xe6\x9c\xac \xe8\xaa\x9e.ppm", 3},  // 日本 語, with a space
                 {"\xf0\x9f\x8e\xa8.pgm", 1}};                      // 🎨, outside the BMP
    for (const auto& [name, channels] : cases) {
        SCOPED_TRACE(name);
        const Tavik<int> image = ramp(channels, 255);
        image.save(path(name).c_str());
        EXPECT_EQ(listing(), std::vector<std::string>{name});
        EXPECT_EQ(elements(Tavik<int>::get_load(path(name).c_str())), elements(image));
        std::filesystem::remove(std::filesystem::u8path(path(name)));
    }
    // A name that is not UTF-8 is refused, not guessed at.
    const std::string invalid = path("\xff\xfe.png");
    const Tavik<unsigned char> grey(2, 2, 1, 1, 9);
    EXPECT_TAVIK_THROW(grey.save(invalid.c_str()), TavikArgumentException,
                       "Tavik<unsigned char>::save() : Cannot write file '" + invalid + "' (Invalid argument).");
    EXPECT_TAVIK_THROW(Tavik<unsigned char>::get_load(invalid.c_str()), TavikArgumentException,
                       "Tavik<unsigned char>::get_load() : File '" + invalid +
                           "' cannot be opened (Invalid argument).");
    EXPECT_TRUE(listing().empty());
}

TEST_F(WindowsFiles, SavingReplacesTheTargetOrLeavesItAsItWas) {
    const Tavik<unsigned char> first(5, 4, 1, 3, 10), second(6, 2, 1, 1, 200);
    const std::string target = path("picture.png");
    first.save(target.c_str());
    second.save(target.c_str());
    EXPECT_EQ(listing(), std::vector<std::string>{"picture.png"});
    EXPECT_EQ(elements(Tavik<unsigned char>::get_load(target.c_str())), elements(second));

    // While another program holds the target open without letting it be
    // deleted, the new file cannot take its place: the save fails, the old
    // file keeps its bytes, and no temporary file stays behind.
    const std::vector<uint8_t> before = read_bytes(std::filesystem::u8path(target));
    HANDLE holder = CreateFileW(std::filesystem::u8path(target).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    EXPECT_TAVIK_THROW(first.save(target.c_str()), TavikArgumentException,
                       "Tavik<unsigned char>::save() : Cannot write file '" + target + "' (Permission denied).");
    CloseHandle(holder);
    EXPECT_EQ(read_bytes(std::filesystem::u8path(target)), before);
    EXPECT_EQ(listing(), std::vector<std::string>{"picture.png"});
}

TEST_F(WindowsFiles, FailuresSayWhatTheLinuxBuildSays) {
    const auto refused = [](const std::string& name) {
        Tavik<unsigned char> image(2, 3, 1, 1, 42);
        const std::string message = TAVIK_THROWN_MESSAGE(image.load(name.c_str()), TavikArgumentException);
        EXPECT_EQ(elements(image), std::vector<unsigned char>(6, 42)) << name;
        return message;
    };
    const std::string prefix = "Tavik<unsigned char>::load() : File '";
    EXPECT_EQ(refused(path("absent.png")), prefix + path("absent.png") + "' does not exist.");
    EXPECT_EQ(refused(path("absent\\inside.png")), prefix + path("absent\\inside.png") + "' does not exist.");
    EXPECT_EQ(refused(path("absent/inside.png")), prefix + path("absent/inside.png") + "' does not exist.");
    EXPECT_EQ(refused(utf8(folder)), prefix + utf8(folder) + "' is a folder, not a file.");
    write_bytes(std::filesystem::u8path(path("empty.png")), {});
    EXPECT_EQ(refused(path("empty.png")), prefix + path("empty.png") + "' is empty.");
    write_bytes(std::filesystem::u8path(path("text.png")), {'h', 'e', 'l', 'l', 'o'});
    EXPECT_EQ(refused(path("text.png")), prefix + path("text.png") + "' is not a PNG, JPEG, WebP, GIF, TIFF, BMP or binary PNM image.");

    const Tavik<unsigned char> rgb(3, 2, 1, 3, 1);
    EXPECT_TAVIK_THROW(rgb.save(path("absent\\a.png").c_str()), TavikArgumentException,
                       "Tavik<unsigned char>::save() : Cannot write file '" + path("absent\\a.png") +
                           "' (No such file or directory).");
    std::filesystem::create_directory(std::filesystem::u8path(path("folder.png")));
    EXPECT_TAVIK_THROW(rgb.save(path("folder.png").c_str()), TavikArgumentException,
                       "Tavik<unsigned char>::save() : Cannot write file '" + path("folder.png") +
                           "' (Is a directory).");
    // The extension is the file's, not a folder's, whichever separator.
    EXPECT_TAVIK_THROW(rgb.save(path("folder.png\\picture").c_str()), TavikArgumentException,
                       "Tavik<unsigned char>::save() : Cannot tell the format of file '" + path("folder.png\\picture") +
                           "' from its extension (.png, .jpg, .jpeg, .pgm, .ppm, .pnm, .pam, .webp, .gif, .tif, .tiff or .bmp).");
    EXPECT_EQ(listing().size(), 3u);  // empty.png, text.png, folder.png
}

TEST_F(WindowsFiles, LockedAndDeviceFiles) {
    const Tavik<unsigned char> grey(4, 3, 1, 1, 77);
    const std::string locked = path("locked.pgm");
    grey.save(locked.c_str());
    const std::vector<uint8_t> before = read_bytes(std::filesystem::u8path(locked));
    {
        // Held open by another program that shares it with no one.
        HANDLE holder = CreateFileW(std::filesystem::u8path(locked).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(holder, INVALID_HANDLE_VALUE);
        EXPECT_TAVIK_THROW(Tavik<unsigned char>::get_load(locked.c_str()), TavikArgumentException,
                           "Tavik<unsigned char>::get_load() : File '" + locked +
                               "' cannot be opened (Permission denied).");
        CloseHandle(holder);
    }
    // The null device reads as an empty file, and holds no picture.
    EXPECT_TAVIK_THROW(Tavik<unsigned char>::get_load("NUL"), TavikArgumentException,
                       "Tavik<unsigned char>::get_load() : File 'NUL' is empty.");
}

TEST_F(WindowsFiles, NamesLongerThanMaxPathWork) {
    // Folders nested past the 260 characters of MAX_PATH.
    std::string name = path("");
    std::filesystem::path nested = folder;
    for (int i = 0; i < 6; ++i) {
        nested /= std::string(60, static_cast<char>('a' + i));
        name += std::string(60, static_cast<char>('a' + i)) + "\\";
    }
    std::error_code error;
    std::filesystem::create_directories(nested, error);
    if (error) GTEST_SKIP() << "this file system takes no names of " << name.size() << " characters";
    name += "long.png";
    ASSERT_GT(name.size(), 260u);
    const Tavik<unsigned char> rgb(3, 3, 1, 3, 5);
    rgb.save(name.c_str());
    EXPECT_EQ(elements(Tavik<unsigned char>::get_load(name.c_str())), elements(rgb));
}

}  // namespace
}  // namespace tavik_test
