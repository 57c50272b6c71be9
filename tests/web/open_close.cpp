// Opens and closes pairs of displays, the second of each pair on a canvas
// the backend makes, then prints how long a pair took: the web tests check
// that nothing of them stays in the page.
#include <chrono>
#include <cstdio>

#include "tavik/display/display.h"
#include "tavik/image/image.h"

int main() {
    using namespace tavik_library;
    const Tavik<unsigned char> picture(32, 24, 1, 3, 200);
    constexpr int pairs = 100;
    const auto began = std::chrono::steady_clock::now();
    for (int i = 0; i < pairs; ++i) {
        TavikDisplay first(picture, "First");
        TavikDisplay second(picture, "Second");
    }
    const double each = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count() / pairs;
    std::printf("opened and closed %d pairs of displays, %.2f ms a pair\n", pairs, each);
    return 0;
}
