// UTF-8 names into UTF-16 ones the wide API takes, long ones included, and
// Windows' error codes into errno values.
#include <cerrno>

#include "tavik/files/win32/wide_path_p.h"

namespace tavik_library::files::win32 {

bool to_wide(const std::string& utf8, std::wstring& wide) {
    wide.clear();
    if (utf8.empty()) return true;
    if (utf8.size() > 0x7FFFFFFF) return false;
    const int length = static_cast<int>(utf8.size());
    const int needed = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, nullptr, 0);
    if (needed <= 0) return false;
    wide.resize(static_cast<size_t>(needed));
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, wide.data(), needed) != needed) {
        return false;
    }
    // Past MAX_PATH the plain API refuses a name unless the program says it
    // knows long names; the extended form "\\?\" takes them everywhere, once
    // the name is made absolute (which also turns '/' into '\', as the
    // plain API does).
    if (wide.size() < MAX_PATH - 12 || wide.rfind(L"\\\\?\\", 0) == 0 || wide.rfind(L"\\\\.\\", 0) == 0) return true;
    const DWORD full_length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (full_length == 0) return true;  // left to the plain API to refuse
    std::wstring full(full_length, L'\0');
    const DWORD written = GetFullPathNameW(wide.c_str(), full_length, full.data(), nullptr);
    if (written == 0 || written >= full_length) return true;
    full.resize(written);
    if (full.rfind(L"\\\\", 0) == 0) {
        wide = L"\\\\?\\UNC\\" + full.substr(2);  // \\server\share\...
    } else {
        wide = L"\\\\?\\" + full;
    }
    return true;
}

int errno_of(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME: return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_WRITE_PROTECT: return EACCES;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS: return EEXIST;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return ENOSPC;
        case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
        case ERROR_DIRECTORY: return ENOTDIR;
        case ERROR_NOT_SAME_DEVICE: return EXDEV;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY: return ENOMEM;
        case ERROR_INVALID_NAME:
        case ERROR_INVALID_PARAMETER:
        case ERROR_BAD_PATHNAME: return EINVAL;
        default: return EIO;
    }
}

}  // namespace tavik_library::files::win32
