// The pseudo-random source of the library and the game.
//
// The classic linear congruential generator: the same sequence on every
// platform, draws uniform in 0 to 32767. `noise` seeds it from the clock;
// the game's brick field draws from it afterwards. Not locked: one thread
// draws at a time.
#pragma once

#include <cstdint>

namespace tavik_library::tavik {

constexpr int rand_max = 32767;

// Next draw, 0 to 32767.
int rand();
void srand(uint32_t seed);

}  // namespace tavik_library::tavik
