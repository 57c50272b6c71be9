// Opening a picture file on Windows: the UTF-8 name through the wide API,
// with the same failures, and the same messages, as on Linux.
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "tavik/files/codecs_p.h"
#include "tavik/files/win32/wide_path_p.h"

namespace tavik_library::files {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

[[noreturn]] void cannot_open(int error) {
    if (error == ENOENT || error == ENOTDIR) throw FileError(FileErrorKind::missing, "does not exist");
    throw FileError(FileErrorKind::unreadable, "cannot be opened (%s)", std::strerror(error));
}

}  // namespace

void decode_file(const char* filename, PixelSink& sink) {
    std::wstring name;
    if (!win32::to_wide(filename, name)) cannot_open(EINVAL);
    // Others may read, write, rename or delete the file meanwhile, as on
    // Linux; backup semantics let a folder open, to be told apart below.
    HANDLE handle = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_SEQUENTIAL_SCAN,
                                nullptr);
    if (handle == INVALID_HANDLE_VALUE) cannot_open(win32::errno_of(GetLastError()));
    BY_HANDLE_FILE_INFORMATION information{};
    const bool disk_file = GetFileType(handle) == FILE_TYPE_DISK;
    if (disk_file && GetFileInformationByHandle(handle, &information) &&
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        CloseHandle(handle);
        throw FileError(FileErrorKind::unreadable, "is a folder, not a file");
    }
    LARGE_INTEGER size{};
    if (!disk_file || !GetFileSizeEx(handle, &size) || size.QuadPart < 0) size.QuadPart = 0;

    // The stream owns the handle from here on.
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (descriptor < 0) {
        CloseHandle(handle);
        throw std::bad_alloc();
    }
    std::unique_ptr<std::FILE, FileCloser> file(_fdopen(descriptor, "rb"));
    if (!file) {
        _close(descriptor);
        throw std::bad_alloc();
    }
    ByteSource source(file.get(), static_cast<size_t>(size.QuadPart));
    decode(source, sink);
}

}  // namespace tavik_library::files
