// Saving without ever leaving a damaged file behind. The new file is made in
// the target's folder (so that the rename stays within one file system),
// written and synced, then renamed over the target in one step, and the
// folder synced so that the new name survives a power loss.
//
// Where the file system allows it the new file is made without a name
// (O_TMPFILE) and given one only once complete, so that a save killed part
// way leaves nothing behind. Elsewhere it is made with O_EXCL under a fresh
// random name, which a killed save leaves behind.
#include "tavik/files/replacing_file_p.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <random>

#include "tavik/files/codecs_p.h"

namespace tavik_library::files {

namespace {

[[noreturn]] void fail(int error) { throw FileError(FileErrorKind::unwritable, "%s", std::strerror(error)); }

std::string folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string name_of(const std::string& path) { return path.substr(path.rfind('/') + 1); }

const char* kind_of(mode_t mode) {
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a plain file";
}

// A random name for the new file, ".NAME.XXXXXXXX.tmp", cut where needed so
// that it fits the folder's limit on names.
std::string temporary_name(const std::string& name, long name_max) {
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static constexpr size_t added = 14;  // ".", ".", 8 letters, ".tmp"
    std::string kept = name;
    if (name_max > 0 && kept.size() + added > size_t(name_max)) {
        kept.resize(size_t(name_max) > added ? size_t(name_max) - added : 0);
        // Not in the middle of a UTF-8 sequence.
        while (!kept.empty() && (static_cast<unsigned char>(kept.back()) & 0xC0) == 0x80) kept.pop_back();
        if (!kept.empty() && static_cast<unsigned char>(kept.back()) >= 0xC0) kept.pop_back();
    }
    std::random_device random;
    std::string temporary = "." + kept + ".";
    for (int i = 0; i < 8; ++i) temporary += letters[random() % (sizeof letters - 1)];
    return temporary + ".tmp";
}

[[noreturn]] void fail_to_create(int error, const std::string& folder) {
    if (error == EACCES || error == EPERM || error == EROFS) {
        throw FileError(FileErrorKind::unwritable,
                        "%s: the folder '%s' must be writable, since the new file is made there before it replaces "
                        "the old one",
                        std::strerror(error), folder.c_str());
    }
    fail(error);
}

}  // namespace

ReplacingFile::ReplacingFile(const char* target) : target_(target) {
    // Saving through a symbolic link replaces the file it points to, not the
    // link; a link that points to nothing, or to itself, is refused.
    struct stat status {};
    if (::lstat(target, &status) == 0 && S_ISLNK(status.st_mode)) {
        char* resolved = ::realpath(target, nullptr);
        if (!resolved) {
            const int error = errno;
            if (error == ELOOP) throw FileError(FileErrorKind::unwritable, "a loop of symbolic links");
            if (error == ENOENT) throw FileError(FileErrorKind::unwritable, "a symbolic link to a file that does not exist");
            fail(error);
        }
        target_ = resolved;
        std::free(resolved);
    }
    const bool exists = ::stat(target_.c_str(), &status) == 0;
    if (exists && S_ISDIR(status.st_mode)) fail(EISDIR);
    // A device, FIFO or socket is never replaced by a file.
    if (exists && !S_ISREG(status.st_mode)) {
        throw FileError(FileErrorKind::unwritable, "%s, not a regular file; nothing was written", kind_of(status.st_mode));
    }

    const std::string folder = folder_of(target_);
    name_ = name_of(target_);
    folder_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_ < 0 && errno != EACCES) fail(errno);  // a folder one may not list is still used by its path
    const std::string prefix = folder_ < 0 ? folder + "/" : std::string();
    const int at = folder_ < 0 ? AT_FDCWD : folder_;
    const long name_max = folder_ >= 0 ? ::fpathconf(folder_, _PC_NAME_MAX) : ::pathconf(folder.c_str(), _PC_NAME_MAX);
    if (name_max > 0) name_max_ = name_max;
    // Refused before anything is written, not by the rename at the end.
    if (name_.size() > size_t(name_max_)) {
        close_folder();
        fail(ENAMETOOLONG);
    }

    // Mode 0666, so that the umask applies as for any new file.
    int descriptor = ::openat(at, (prefix.empty() ? "." : folder.c_str()), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    // Without /proc an unnamed file can be named only with a privilege.
    if (descriptor >= 0 && ::access("/proc/self/fd", X_OK) != 0 && ::geteuid() != 0) {
        ::close(descriptor);
        descriptor = -1;
    }
    unnamed_ = descriptor >= 0;
    if (!unnamed_) {
        for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt) {
            temporary_ = temporary_name(name_, name_max_);
            descriptor = ::openat(at, (prefix + temporary_).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (descriptor < 0 && errno != EEXIST) {
                const int error = errno;
                close_folder();
                fail_to_create(error, folder);
            }
        }
        if (descriptor < 0) {
            close_folder();
            fail(EEXIST);
        }
    }
    stream_ = ::fdopen(descriptor, "wb");
    if (!stream_) {
        const int error = errno;
        ::close(descriptor);
        remove_temporary();
        close_folder();
        fail(error);
    }
    // The new file keeps the owner, group and permissions of the one it
    // replaces, as far as this user may set them (the owner only as root;
    // the group where the user belongs to it). The mode comes after, since
    // a change of owner clears the set-ID bits.
    if (exists) {
        if (::fchown(descriptor, status.st_uid, status.st_gid) != 0 && ::fchown(descriptor, uid_t(-1), status.st_gid) != 0) {
            // Neither may be set: the file stays the saving user's.
        }
        if (::fchmod(descriptor, status.st_mode & 07777) != 0) {
            const int error = errno;
            std::fclose(stream_);
            stream_ = nullptr;
            remove_temporary();
            close_folder();
            fail(error);
        }
    }
}

ReplacingFile::~ReplacingFile() {
    if (!committed_) {
        if (stream_) std::fclose(stream_);
        remove_temporary();
    }
    close_folder();
}

void ReplacingFile::remove_temporary() {
    if (temporary_.empty()) return;
    if (folder_ >= 0) {
        ::unlinkat(folder_, temporary_.c_str(), 0);
    } else {
        ::unlink((folder_of(target_) + "/" + temporary_).c_str());
    }
}

void ReplacingFile::close_folder() {
    if (folder_ >= 0) ::close(folder_);
    folder_ = -1;
}

// Gives the unnamed file a fresh random name in the folder, from which it is
// renamed like a named one. linkat() with an empty path needs a privilege;
// the /proc form does not.
int ReplacingFile::name_unnamed_file() {
    const std::string folder = folder_of(target_);
    const int at = folder_ < 0 ? AT_FDCWD : folder_;
    const std::string prefix = folder_ < 0 ? folder + "/" : std::string();
    const int descriptor = ::fileno(stream_);
    const std::string proc = "/proc/self/fd/" + std::to_string(descriptor);
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary_ = temporary_name(name_, name_max_);
        const std::string name = prefix + temporary_;
        if (::linkat(descriptor, "", at, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
        if (errno != EEXIST && ::linkat(AT_FDCWD, proc.c_str(), at, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
        if (errno != EEXIST) {
            const int error = errno;
            temporary_.clear();
            return error;
        }
    }
    temporary_.clear();
    return EEXIST;
}

void ReplacingFile::commit() {
    int error = 0;
    if (std::fflush(stream_) != 0 || std::ferror(stream_)) error = errno ? errno : EIO;
    if (error == 0 && ::fsync(::fileno(stream_)) != 0 && errno != EINVAL) error = errno;
    if (error == 0 && unnamed_) error = name_unnamed_file();
    const int closed = std::fclose(stream_);
    stream_ = nullptr;
    if (error == 0 && closed != 0) error = errno ? errno : EIO;
    if (error == 0) {
        const bool renamed = folder_ >= 0 ? ::renameat(folder_, temporary_.c_str(), folder_, name_.c_str()) == 0
                                          : ::rename((folder_of(target_) + "/" + temporary_).c_str(), target_.c_str()) == 0;
        if (!renamed) error = errno;
    }
    if (error != 0) fail(error);  // the destructor removes the temporary file
    committed_ = true;
    // The new name is on the disk only once the folder is; file systems that
    // cannot sync a folder say EINVAL.
    if (folder_ >= 0 && ::fsync(folder_) != 0 && errno != EINVAL) fail(errno);
}

}  // namespace tavik_library::files
