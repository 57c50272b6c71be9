// Replays a decoder's corpus without a fuzzing engine, so that g++ builds
// under the sanitizers run every seed and regression input as a test.
//   tavik_fuzz_replay_DECODER FILE-OR-FOLDER...
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "tests/fuzz/program/corpus_files.h"

extern "C" int LLVMFuzzerInitialize(int*, char***);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
    LLVMFuzzerInitialize(&argc, &argv);
    const auto corpus = tavik_fuzz::read_corpus(argc - 1, argv + 1);
    if (corpus.empty()) {
        std::fprintf(stderr, "no input files\n");
        return 1;
    }
    for (const auto& file : corpus) LLVMFuzzerTestOneInput(file.bytes.data(), file.bytes.size());
    std::printf("%zu inputs replayed\n", corpus.size());
    return 0;
}
