// Saving without ever leaving a damaged file behind, on Windows: the new
// file is made with CREATE_NEW under a fresh random name in the target's
// folder (so the move stays within one volume and cannot land on another
// file), flushed to the disk, then moved over the target in one step.
//
// MoveFileExW rather than ReplaceFileW: where ReplaceFileW fails to rename
// the new file into place it may already have removed the target, which is
// the one outcome a save must never have.
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "tavik/files/codecs_p.h"
#include "tavik/files/replacing_file_p.h"
#include "tavik/files/win32/wide_path_p.h"

namespace tavik_library::files {

namespace {

[[noreturn]] void fail(int error) { throw FileError(FileErrorKind::unwritable, "%s", std::strerror(error)); }

[[noreturn]] void fail_windows() { fail(win32::errno_of(GetLastError())); }

std::wstring wide(const std::string& name) {
    std::wstring converted;
    if (!win32::to_wide(name, converted)) fail(EINVAL);
    return converted;
}

}  // namespace

ReplacingFile::ReplacingFile(const char* target) : target_(target) {
    const std::wstring wide_target = wide(target_);
    const DWORD attributes = GetFileAttributesW(wide_target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) fail(EISDIR);

    // The folder part ends at the last separator: '/', '\' or a drive's ':'.
    const size_t end_of_folder = target_.find_last_of("/\\:");
    const std::string folder = end_of_folder == std::string::npos ? "" : target_.substr(0, end_of_folder + 1);
    const std::string base = folder + "." + target_.substr(folder.size()) + ".";
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";  // names ignore case here
    std::random_device random;
    HANDLE handle = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && handle == INVALID_HANDLE_VALUE; ++attempt) {
        temporary_ = base;
        for (int i = 0; i < 8; ++i) temporary_ += letters[random() % (sizeof letters - 1)];
        temporary_ += ".tmp";
        handle = CreateFileW(wide(temporary_).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
        if (handle == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) fail_windows();
    }
    if (handle == INVALID_HANDLE_VALUE) fail(EEXIST);
    // The stream owns the handle from here on.
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (descriptor < 0) {
        CloseHandle(handle);
        DeleteFileW(wide(temporary_).c_str());
        fail(EMFILE);
    }
    stream_ = _fdopen(descriptor, "wb");
    if (!stream_) {
        const int error = errno;
        _close(descriptor);
        DeleteFileW(wide(temporary_).c_str());
        fail(error);
    }
}

ReplacingFile::~ReplacingFile() {
    if (committed_) return;
    if (stream_) std::fclose(stream_);
    std::wstring name;
    if (win32::to_wide(temporary_, name)) DeleteFileW(name.c_str());
}

void ReplacingFile::commit() {
    int error = 0;
    if (std::fflush(stream_) != 0 || std::ferror(stream_)) error = errno ? errno : EIO;
    if (error == 0) {
        const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream_)));
        if (!FlushFileBuffers(handle)) error = win32::errno_of(GetLastError());
    }
    const int closed = std::fclose(stream_);
    stream_ = nullptr;
    if (error == 0 && closed != 0) error = errno ? errno : EIO;
    if (error == 0 && !MoveFileExW(wide(temporary_).c_str(), wide(target_).c_str(),
                                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = win32::errno_of(GetLastError());
    }
    if (error != 0) fail(error);  // the destructor removes the temporary file
    committed_ = true;
}

}  // namespace tavik_library::files
