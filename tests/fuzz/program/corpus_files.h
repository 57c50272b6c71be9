// Reading a corpus: every regular file under the given files and folders,
// in name order so that runs repeat.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tavik_fuzz {

struct CorpusFile {
    std::string path;
    std::vector<uint8_t> bytes;
};

inline std::vector<CorpusFile> read_corpus(int count, char** paths) {
    std::vector<std::filesystem::path> files;
    for (int i = 0; i < count; ++i) {
        const std::filesystem::path path(paths[i]);
        if (std::filesystem::is_directory(path)) {
            // Folders are searched at any depth.
            for (const auto& entry : std::filesystem::recursive_directory_iterator(path)) {
                if (entry.is_regular_file()) files.push_back(entry.path());
            }
        } else {
            files.push_back(path);
        }
    }
    // Directory iteration has no specified order, so the collected list is sorted as a whole,
    // across all arguments. A file named twice stays in it twice.
    std::sort(files.begin(), files.end());
    std::vector<CorpusFile> corpus;
    for (const auto& file : files) {
        // A file that cannot be opened gives no bytes but still gets an entry, so it replays as an
        // empty input.
        std::ifstream in(file, std::ios::binary);
        corpus.push_back({file.string(), {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}});
    }
    return corpus;
}

}  // namespace tavik_fuzz
