// Marks a loop function to be compiled for several vector widths, the widest
// the processor has being chosen when the program starts.
//
// The choice is made by a resolver, an indirect function of ELF on x86;
// other targets (Windows executables among them) build the function once,
// for the default target. The resolver runs while the program is being
// loaded, before ThreadSanitizer's runtime is ready; an instrumented resolver
// crashes there, so under ThreadSanitizer too the function is built once.
#pragma once

#if defined(__ELF__) && (defined(__x86_64__) || defined(__i386__)) && !defined(__SANITIZE_THREAD__)
#define TAVIK_VECTOR_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))
#else
#define TAVIK_VECTOR_CLONES
#endif
