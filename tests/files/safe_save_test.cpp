// A save that fails part way, on a full disk or past the file-size limit, or
// is killed, leaves the file it would have replaced as it was and no
// temporary behind; a save that succeeds keeps the replaced file's
// permissions and owner, and syncs the folder; targets that are not regular
// files are never replaced.
#include <gtest/gtest.h>

#include <sched.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <csignal>

#include "files_fixture.h"
#include "support/expect_message.h"

// Every fsync() of the test program comes here, so that the tests can tell
// whether a folder was synced.
std::atomic<int> folder_syncs{0};

// And every openat(), so that the tests can run the saves also where the
// file system makes no unnamed files.
std::atomic<bool> refuse_unnamed_files{false};

extern "C" int openat(int folder, const char* name, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(arguments, mode_t) : 0;
    va_end(arguments);
    if (refuse_unnamed_files && (flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return int(syscall(SYS_openat, folder, name, flags, mode));
}

extern "C" int fsync(int descriptor) {
    struct stat status {};
    if (fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode)) ++folder_syncs;
    return int(syscall(SYS_fsync, descriptor));
}

namespace tavik_test {
namespace {

// Run with unnamed temporary files (the parameter true) and with named ones.
class SafeSave : public FilesTest, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        refuse_unnamed_files = !GetParam();
    }
    void TearDown() override {
        refuse_unnamed_files = false;
        FilesTest::TearDown();
    }
};
INSTANTIATE_TEST_SUITE_P(Temporary, SafeSave, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Unnamed" : "Named"; });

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

TEST_P(SafeSave, FullDiskLeavesTheOldFile) {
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

TEST_P(SafeSave, FileSizeLimitLeavesTheOldFile) {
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

TEST_P(SafeSave, ReplacingKeepsPermissionsAndFollowsLinks) {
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

size_t entries_in(const std::filesystem::path& folder) {
    return size_t(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()));
}

std::string cannot_write(const std::string& name, const std::string& reason) {
    return "Tavik<unsigned char>::save() : Cannot write file '" + name + "' (" + reason + ").";
}

// A save killed while it writes (here by SIGXFSZ past the file-size limit,
// whose default is to end the process) leaves the old file and nothing else.
TEST_P(SafeSave, KilledSaveLeavesNothingBehind) {
    if (!GetParam()) GTEST_SKIP() << "a named temporary file outlives a killed save";
    const std::string target = path("picture.png");
    const std::vector<uint8_t> old_bytes = (noisy(8).save(target.c_str()), read_bytes(target));
    EXPECT_EQ(in_child([&] {
                  const rlimit no_core{0, 0}, limit{16 * 1024, 16 * 1024};
                  setrlimit(RLIMIT_CORE, &no_core);
                  if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 20;
                  noisy(256).save(target.c_str());
                  return 21;
              }),
              128 + SIGXFSZ);
    EXPECT_EQ(read_bytes(target), old_bytes);
    EXPECT_EQ(entries_in(folder), 1u);
}

// Names up to the file system's limit save, whatever the temporary name.
TEST_P(SafeSave, NamesOfEveryLengthSave) {
    for (const std::string& name : {std::string(251, 'a') + ".png", std::string(242, 'b') + ".ppm",
                                    std::string(60, 'c') + "\xc3\xa9\xc3\xa9" + std::string(187, 'c') + ".pgm"}) {
        SCOPED_TRACE(name.size());
        Tavik<unsigned char>(3, 2, 1, name.ends_with(".ppm") ? 3 : 1, 9).save(path(name).c_str());
        EXPECT_EQ(Tavik<unsigned char>::get_load(path(name).c_str()).width, 3u);
        EXPECT_EQ(entries_in(folder), 1u);
        std::filesystem::remove(path(name));
    }
    const std::string too_long = path(std::string(252, 'd') + ".png");
    EXPECT_TAVIK_THROW(noisy(4).save(too_long.c_str()), TavikArgumentException,
                       cannot_write(too_long, "File name too long"));
    EXPECT_EQ(entries_in(folder), 0u);
}

TEST_P(SafeSave, TheFolderIsSyncedAfterTheRename) {
    const int before = folder_syncs;
    noisy(4).save(path("picture.ppm").c_str());
    EXPECT_EQ(folder_syncs - before, 1);
}

// Devices, FIFOs, sockets and folders, and links to them, are refused and
// left as they are; so are links to nothing and loops of links.
TEST_P(SafeSave, TargetsThatAreNotRegularFilesAreRefused) {
    const Tavik<unsigned char> image = noisy(4);
    ASSERT_EQ(mkfifo(path("fifo.png").c_str(), 0600), 0);
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path("socket.png").c_str());
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const bool device = mknod(path("null.png").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    std::filesystem::create_directory(path("folder.png"));
    struct Case {
        const char* node;
        const char* reason;
    };
    std::vector<Case> cases = {{"fifo.png", "a FIFO, not a regular file; nothing was written"},
                               {"socket.png", "a socket, not a regular file; nothing was written"},
                               {"folder.png", "Is a directory"}};
    if (device) cases.push_back({"null.png", "a character device, not a regular file; nothing was written"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        const std::string link = path(std::string("link-to-") + c.node);
        std::filesystem::create_symlink(c.node, link);
        for (const std::string& name : {path(c.node), link}) {
            EXPECT_TAVIK_THROW(image.save(name.c_str()), TavikArgumentException, cannot_write(name, c.reason));
        }
        EXPECT_TRUE(std::filesystem::is_symlink(link));
    }
    EXPECT_TRUE(std::filesystem::is_fifo(path("fifo.png")));
    EXPECT_TRUE(std::filesystem::is_socket(path("socket.png")));
    if (device) {
        EXPECT_TRUE(std::filesystem::is_character_file(path("null.png")));
    }
    close(listener);

    std::filesystem::create_symlink("absent.png", path("dangling.png"));
    EXPECT_TAVIK_THROW(image.save(path("dangling.png").c_str()), TavikArgumentException,
                       cannot_write(path("dangling.png"), "a symbolic link to a file that does not exist"));
    EXPECT_FALSE(std::filesystem::exists(path("absent.png")));
    std::filesystem::create_symlink("loop-b.png", path("loop-a.png"));
    std::filesystem::create_symlink("loop-a.png", path("loop-b.png"));
    EXPECT_TAVIK_THROW(image.save(path("loop-a.png").c_str()), TavikArgumentException,
                       cannot_write(path("loop-a.png"), "a loop of symbolic links"));
    EXPECT_TRUE(std::filesystem::is_symlink(path("loop-a.png")));
}

// Saving over another user's file keeps its owner and group where the saving
// user may set them (root may).
TEST_P(SafeSave, ReplacingKeepsOwnerAndGroup) {
    if (geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
    const std::string target = path("picture.png");
    noisy(4).save(target.c_str());
    ASSERT_EQ(chown(target.c_str(), 65534, 65534), 0);
    noisy(5).save(target.c_str());
    struct stat status {};
    ASSERT_EQ(stat(target.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 65534u);
    EXPECT_EQ(status.st_gid, 65534u);
}

// A file one may write in a folder one may not: the message says that the
// folder is what must be writable.
TEST_P(SafeSave, AFolderThatIsNotWritableIsNamed) {
    const std::string shut = path("shut");
    std::filesystem::create_directory(shut);
    const std::string target = shut + "/picture.png";
    noisy(4).save(target.c_str());
    chmod(target.c_str(), 0666);
    chmod(folder.c_str(), 0755);
    chmod(shut.c_str(), 0555);
    const std::string expected =
        cannot_write(target, "Permission denied: the folder '" + shut +
                                 "' must be writable, since the new file is made there before it replaces the old one");
    EXPECT_EQ(in_child([&] {
                  // Root writes anywhere: the child becomes nobody.
                  if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return 30;
                  try {
                      noisy(5).save(target.c_str());
                  } catch (const TavikArgumentException& error) {
                      return std::string(error.message) == expected ? 0 : 31;
                  }
                  return 32;
              }),
              0);
    // A folder one may write but not list is used through its path.
    chmod(shut.c_str(), 0333);
    EXPECT_EQ(in_child([&] {
                  if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return 30;
                  noisy(5).save(target.c_str());
                  return 0;
              }),
              0);
    chmod(shut.c_str(), 0755);
    EXPECT_EQ(Tavik<unsigned char>::get_load(target.c_str()).width, 5u);
    EXPECT_EQ(entries_in(shut), 1u);
}

}  // namespace
}  // namespace tavik_test
