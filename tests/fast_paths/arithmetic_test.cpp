// The integer division's table of the 256 quotients against dividing each
// element.
#include <climits>

#include "random_cases.h"

namespace tavik_fast_paths {
namespace {

TEST(FastPaths, DivisionTableMatchesDividingEachElement) {
    // The generator is seeded from this name and the run's seed, so renaming it changes every case
    // drawn here.
    Random random("division");
    for (unsigned long round = 0; round < rounds(600); ++round) {
        SCOPED_TRACE(case_trace(round));
        const Image picture = random.image(random.shape(20000));
        // The final "| 1" binds to the second branch only. It makes the drawn divisor odd, which
        // rules out zero: 0 becomes 1 and -300 becomes -299.
        const int divisor = random.chance(2) ? random.pick<int>({1, -1, 2, 3, 7, 255, 256, -13, INT_MIN, INT_MAX})
                                             : random.between(-300, 300) | 1;
        const auto fast = picture / divisor;
        ASSERT_TRUE(same_bytes(fast, plainly([&] { return picture / divisor; })))
            << shape_text(shape_of(picture)) << " / " << divisor;
    }
}

}  // namespace
}  // namespace tavik_fast_paths
