// TAVIK_VECTOR_CLONES: compiles a hot loop once per vector width and lets
// the loader pick the widest the processor has.
//
// Under ThreadSanitizer it expands to nothing: the loader runs the picking
// function before the sanitizer's run time is set up, and the instrumented
// function then crashes every program at start.
#pragma once

#if defined(__SANITIZE_THREAD__)
#define TAVIK_VECTOR_CLONES
#else
#define TAVIK_VECTOR_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))
#endif
