// What the Windows file code shares: UTF-8 names into the wide API, and
// Windows' error codes as the errno values whose texts the messages carry,
// so that a failure reads as it does on Linux. Private to the library.
#pragma once

#include <windows.h>

#include <string>

namespace tavik_library::files::win32 {

// The UTF-16 form of a UTF-8 name, in the extended form ("\\?\C:\...") where
// it is longer than MAX_PATH allows; false for a name that is not UTF-8.
bool to_wide(const std::string& utf8, std::wstring& wide);

// The errno value for a Windows error code (GetLastError()).
int errno_of(DWORD error);

}  // namespace tavik_library::files::win32
