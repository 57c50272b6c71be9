// A save that fails part way, on a full disk or past the file-size limit,
// leaves the file it would have replaced as it was and no temporary behind;
// a save that succeeds keeps the replaced file's permissions.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "files_fixture.h"

namespace tavik_test {
namespace {

using SafeSave = FilesTest;

// A picture that compresses badly: its files are tens of kilobytes.
Tavik<unsigned char> noisy(uint32_t size) {
    Tavik<unsigned char> image(size, size, 1, 3);
    uint32_t state = 12345;
    for (uint32_t i = 0; i < image.size(); ++i) {
        state = state * 1103515245u + 12345u;
        image.data[i] = static_cast<unsigned char>(state >> 24);
    }
    return image;
}

// Runs `body` in a child process; its exit code, or 128 + the signal that ended it.
template <typename Body>
int in_child(Body body) {
    const pid_t child = fork();
    if (child == 0) _exit(body());
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The save must throw, the old file keep its bytes, and the folder hold nothing else.
int save_fails_and_keeps(const std::string& folder, const std::vector<uint8_t>& old_bytes) {
    const std::string target = folder + "/picture.png";
    try {
        noisy(256).save(target.c_str());
        return 10;
    } catch (const TavikArgumentException& error) {
        if (std::string(error.message).find("Cannot write file '" + target + "' (") == std::string::npos) return 11;
    }
    if (read_bytes(target) != old_bytes) return 12;
    size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) entries += entry.exists();
    return entries == 1 ? 0 : 13;
}

TEST_F(SafeSave, FullDiskLeavesTheOldFile) {
    const std::string target = path("picture.png");
    const std::vector<uint8_t> old_bytes = (noisy(8).save(target.c_str()), read_bytes(target));
    // A 64 KiB tmpfs of the child's own, mounted over the test folder.
    const int result = in_child([&] {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tavik", folder.c_str(), "tmpfs", 0, "size=64k") != 0) {
            return 77;
        }
        write_bytes(target, old_bytes);
        return save_fails_and_keeps(folder.string(), old_bytes);
    });
    if (result == 77) GTEST_SKIP() << "no permission to mount a tmpfs here; FileSizeLimitLeavesTheOldFile covers it";
    EXPECT_EQ(result, 0);
}

TEST_F(SafeSave, FileSizeLimitLeavesTheOldFile) {
    const std::string target = path("picture.png");
    const std::vector<uint8_t> old_bytes = (noisy(8).save(target.c_str()), read_bytes(target));
    EXPECT_EQ(in_child([&] {
                  // Writes past 16 KiB fail with EFBIG instead of raising SIGXFSZ.
                  std::signal(SIGXFSZ, SIG_IGN);
                  const rlimit limit{16 * 1024, 16 * 1024};
                  if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 20;
                  return save_fails_and_keeps(folder.string(), old_bytes);
              }),
              0);
    EXPECT_EQ(read_bytes(target), old_bytes);
}

TEST_F(SafeSave, ReplacingKeepsPermissionsAndFollowsLinks) {
    const std::string target = path("picture.ppm");
    noisy(4).save(target.c_str());
    chmod(target.c_str(), 0640);
    noisy(6).save(target.c_str());
    struct stat status {};
    ASSERT_EQ(stat(target.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(Tavik<unsigned char>::get_load(target.c_str()).width, 6u);

    // A new file gets the usual permissions of the process's umask.
    const mode_t mask = umask(022);
    noisy(4).save(path("new.ppm").c_str());
    umask(mask);
    ASSERT_EQ(stat(path("new.ppm").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0644u);

    std::filesystem::create_symlink("picture.ppm", path("link.ppm"));
    noisy(5).save(path("link.ppm").c_str());
    EXPECT_TRUE(std::filesystem::is_symlink(path("link.ppm")));
    EXPECT_EQ(Tavik<unsigned char>::get_load(target.c_str()).width, 5u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 3);
}

}  // namespace
}  // namespace tavik_test
