// Memory figures of the running process: its resident size, and the bytes
// its heap holds (from the address sanitizer's allocator when it runs).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#if defined(__SANITIZE_ADDRESS__)
#define TAVIK_SOAK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAVIK_SOAK_ASAN 1
#endif
#endif

#if TAVIK_SOAK_ASAN
// Exported by the address sanitizer's run time of both g++ and clang; g++
// ships no header that declares it. (Under the sanitizer mallinfo2 is not
// intercepted and reports nothing.)
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace tavik_soak {

// Summed from the page tables (smaps_rollup): the counters behind statm are
// kept per thread and may lag by hundreds of kilobytes.
inline uint64_t resident_bytes() {
    uint64_t kilobytes = 0;
    if (FILE* rollup = std::fopen("/proc/self/smaps_rollup", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, rollup) != nullptr) {
            unsigned long long value = 0;
            if (std::sscanf(line, "Rss: %llu kB", &value) == 1) {
                kilobytes = value;
                break;
            }
        }
        std::fclose(rollup);
    }
    return kilobytes * 1024;
}

inline uint64_t heap_bytes() {
#if TAVIK_SOAK_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

}  // namespace tavik_soak
