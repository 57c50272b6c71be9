// TAVIK_VECTOR_CLONES: compiles a hot loop for AVX-512, AVX2 and plain x86-64
// and lets the loader pick one. ThreadSanitizer crashes in the resolver that
// picks the clone, which runs before the sanitizer has started, so under it
// there is only the plain version. Private to the library.
#pragma once

#if defined(__SANITIZE_THREAD__)
#define TAVIK_VECTOR_CLONES
#else
#define TAVIK_VECTOR_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))
#endif
