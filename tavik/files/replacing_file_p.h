// A file written beside its target (without a name where the file system
// allows it, else under a temporary one) and renamed over the target only
// when commit() succeeds; until then, and after any failure, the target is
// as it was. Private to the library.
#pragma once

#include <cstdio>
#include <string>

namespace tavik_library::files {

class ReplacingFile {
public:
    // Creates the temporary file; throws FileError unwritable.
    explicit ReplacingFile(const char* target);
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;
    // Removes the temporary file unless committed.
    ~ReplacingFile();

    std::FILE* stream() const { return stream_; }
    // Flushes the data to the disk and renames the file over the target.
    void commit();

private:
    int name_unnamed_file();
    void remove_temporary();
    void close_folder();

    std::string target_;
    // The target's name within its folder, and the folder, open where it may be.
    std::string name_;
    int folder_ = -1;
    // The longest name the folder takes.
    long name_max_ = 255;
    // Made with O_TMPFILE: temporary_ stays empty until commit() names it.
    bool unnamed_ = false;
    std::string temporary_;
    std::FILE* stream_ = nullptr;
    bool committed_ = false;
};

}  // namespace tavik_library::files
