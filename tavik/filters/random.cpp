/*
 * Steps one shared 32-bit state, which seeding replaces.
 */
#include "tavik/filters/random.h"

namespace tavik_library::tavik {

namespace {
uint32_t state = 1;
}

int rand() {
    state = state * 214013u + 2531011u;
    // State 1 becomes 2745024, which returns 41.
    return static_cast<int>((state >> 16) & 0x7FFFu);
}

void srand(uint32_t seed) { state = seed; }

}  // namespace tavik_library::tavik
