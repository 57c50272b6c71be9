// Replays a corpus of library programs without a fuzzing engine, so that g++
// builds under the sanitizers run every regression input as an ordinary test.
//   tavik_fuzz_replay FILE-OR-FOLDER...
#include <chrono>
#include <cstdio>

#include "tavik/report/report.h"
#include "tests/fuzz/program/corpus_files.h"
#include "tests/fuzz/program/program.h"

int main(int argc, char** argv) {
    tavik_library::tavik::set_report_mode(tavik_library::tavik::ReportMode::none);
    const auto corpus = tavik_fuzz::read_corpus(argc - 1, argv + 1);
    if (corpus.empty()) {
        std::fprintf(stderr, "tavik_fuzz_replay: no input files\n");
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    for (const auto& file : corpus) {
        std::fprintf(stderr, "%s\n", file.path.c_str());
        tavik_fuzz::run_program(file.bytes.data(), file.bytes.size());
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    std::printf("tavik_fuzz_replay: %zu programs in %.2f s\n", corpus.size(), elapsed.count());
    return 0;
}
