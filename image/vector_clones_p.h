// Marks a hot loop to be compiled once per vector extension, the best one
// picked when the program loads. Picking needs the indirect functions of ELF
// on x86; other targets (Windows executables among them) get the one default
// version.
#pragma once

#if defined(__ELF__) && (defined(__x86_64__) || defined(__i386__))
#define TAVIK_VECTOR_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))
#else
#define TAVIK_VECTOR_CLONES
#endif
