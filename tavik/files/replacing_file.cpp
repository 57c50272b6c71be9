// Saving without ever leaving a damaged file behind: the new file is made
// with O_EXCL under a fresh random name in the target's folder (so the
// rename stays within one file system and cannot be raced onto another
// file), synced, then renamed over the target in one step.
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

}  // namespace

ReplacingFile::ReplacingFile(const char* target) : target_(target) {
    // Saving through a symbolic link replaces the file it points to, not the link.
    struct stat status {};
    if (::lstat(target, &status) == 0 && S_ISLNK(status.st_mode)) {
        if (char* resolved = ::realpath(target, nullptr)) {
            target_ = resolved;
            std::free(resolved);
        }
    }
    const bool exists = ::stat(target_.c_str(), &status) == 0;
    if (exists && S_ISDIR(status.st_mode)) fail(EISDIR);

    // mkstemp's way, with mode 0666 so that the umask applies as for any new file.
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device random;
    const std::string base = folder_of(target_) + "/." + target_.substr(target_.rfind('/') + 1) + ".";
    int descriptor = -1;
    for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt) {
        temporary_ = base;
        for (int i = 0; i < 8; ++i) temporary_ += letters[random() % (sizeof letters - 1)];
        temporary_ += ".tmp";
        descriptor = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor < 0 && errno != EEXIST) fail(errno);
    }
    if (descriptor < 0) fail(EEXIST);
    // The new file keeps the permissions of the one it replaces.
    if (exists && ::fchmod(descriptor, status.st_mode & 07777) != 0) {
        const int error = errno;
        ::close(descriptor);
        ::unlink(temporary_.c_str());
        fail(error);
    }
    stream_ = ::fdopen(descriptor, "wb");
    if (!stream_) {
        const int error = errno;
        ::close(descriptor);
        ::unlink(temporary_.c_str());
        fail(error);
    }
}

ReplacingFile::~ReplacingFile() {
    if (committed_) return;
    if (stream_) std::fclose(stream_);
    ::unlink(temporary_.c_str());
}

void ReplacingFile::commit() {
    int error = 0;
    if (std::fflush(stream_) != 0 || std::ferror(stream_)) error = errno ? errno : EIO;
    if (error == 0 && ::fsync(::fileno(stream_)) != 0 && errno != EINVAL) error = errno;
    const int closed = std::fclose(stream_);
    stream_ = nullptr;
    if (error == 0 && closed != 0) error = errno ? errno : EIO;
    if (error == 0 && ::rename(temporary_.c_str(), target_.c_str()) != 0) error = errno;
    if (error != 0) fail(error);  // the destructor removes the temporary file
    committed_ = true;
}

}  // namespace tavik_library::files
