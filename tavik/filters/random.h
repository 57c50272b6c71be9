// The pseudo-random source of the library and the game.
#pragma once

/// \file
/// The pseudo-random source of the library and the game.

#include <cstdint>

namespace tavik_library::tavik {

/// The largest value rand() returns.
constexpr int rand_max = 32767;

/// The next draw of the library's generator, 0 to 32767: the classic linear
/// congruential sequence, the same on every platform. Not locked: one thread
/// draws at a time. Tavik::noise seeds it from the clock.
int rand();
/// Starts the sequence of rand() again from `seed`.
void srand(uint32_t seed);

}  // namespace tavik_library::tavik
