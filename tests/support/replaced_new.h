// The global operator new of a test program that makes allocations fail on
// purpose. Linking replaced_new.cpp replaces every plain form of operator
// new and delete; the program defines allocation_fails() to say which
// allocations fail.
#pragma once

#include <cstddef>

namespace tavik_test {

// Defined by the program: whether the allocation of `size` bytes asked for
// now fails with std::bad_alloc (the nothrow forms return null instead).
// Called for every allocation, on any thread; it must not allocate.
bool allocation_fails(size_t size);

}  // namespace tavik_test
