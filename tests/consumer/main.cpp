#include <tavik.h>

int main() {
    using namespace tavik_library;
    Tavik<unsigned char> image(4, 4, 1, 3, 0);
    return image.size() == 48 ? 0 : 1;
}
