// Marks a loop function to be compiled for several vector widths, the widest
// the processor has being chosen when the program starts.
//
// The choice is made by a resolver that runs while the program is being
// loaded, before ThreadSanitizer's runtime is ready; an instrumented resolver
// crashes there. Under ThreadSanitizer the function is therefore built once,
// for the default target.
#pragma once

#if defined(__SANITIZE_THREAD__)
#define TAVIK_VECTOR_CLONES
#else
#define TAVIK_VECTOR_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))
#endif
