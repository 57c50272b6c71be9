// Replays a corpus with every sixteenth allocation of the library failing, once for each of
// the sixteen phases, so that every allocation of every program fails once:
// only std::bad_alloc or the library's own exceptions may come out, the
// images and lists must stay consistent, and nothing may leak (the leak
// sanitizer checks at exit).
//   tavik_fuzz_failing_allocation FILE-OR-FOLDER...
#include <cstdio>

#include "tavik/report/report.h"
#include "tests/fuzz/program/allocation_guard.h"
#include "tests/fuzz/program/corpus_files.h"
#include "tests/fuzz/program/program.h"

int main(int argc, char** argv) {
    namespace guard = tavik_fuzz::allocation_guard;
    tavik_library::tavik::set_report_mode(tavik_library::tavik::ReportMode::none);
    const auto corpus = tavik_fuzz::read_corpus(argc - 1, argv + 1);
    if (corpus.empty()) {
        std::fprintf(stderr, "tavik_fuzz_failing_allocation: no input files\n");
        return 1;
    }
    tavik_fuzz::Options options;
    options.allocations_may_fail = true;
    options.library_call = guard::library_call;
    uint64_t allocations = 0, failures = 0;
    for (const auto& file : corpus) {
        for (uint32_t phase = 0; phase < 16; ++phase) {
            guard::fail_every_sixteenth(true, phase);
            tavik_fuzz::run_program(file.bytes.data(), file.bytes.size(), options);
            allocations += guard::allocations();
            failures += guard::failures();
            guard::fail_every_sixteenth(false);
        }
    }
    std::printf("tavik_fuzz_failing_allocation: %zu programs, %llu allocations, %llu failed on purpose\n",
                corpus.size(), static_cast<unsigned long long>(allocations),
                static_cast<unsigned long long>(failures));
    return 0;
}
