// Memory figures of the running process: its resident size, and the bytes
// its heap holds (from the address sanitizer's allocator when it runs).
#pragma once

#include <unistd.h>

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

inline uint64_t resident_bytes() {
    unsigned long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%lu %lu", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return uint64_t{resident} * uint64_t(sysconf(_SC_PAGESIZE));
}

inline uint64_t heap_bytes() {
#if TAVIK_SOAK_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

}  // namespace tavik_soak
