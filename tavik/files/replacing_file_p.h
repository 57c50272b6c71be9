// A file written under a temporary name beside its target and renamed over
// the target only when commit() succeeds; until then, and after any failure,
// the target is as it was. Private to the library.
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
    std::string target_;
    std::string temporary_;
    std::FILE* stream_ = nullptr;
    bool committed_ = false;
};

}  // namespace tavik_library::files
