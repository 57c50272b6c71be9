// A user's program, built against the library three ways by the test
// command: through add_subdirectory, through find_package on an installed
// tree (and on the unpacked .deb), and through pkg-config. It includes only
// the umbrella header and touches each part that brings a dependency of its
// own: drawing, text, image files (libpng and TurboJPEG), and a display (on
// the headless screen, so no X server is needed, though the X11 backend is
// linked in all the same). It has an image/image.h of its own
// (own/image/image.h), which must not collide with the library's headers.
#include <image/image.h>
#include <tavik.h>
#include <tavik/tavik.h>

#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace tavik_library;

static_assert(consumer_image::marker == 42, "the program's own image/image.h was not the one found");

int main() {
    namespace headless = platform::headless;
    tavik::set_report_mode(tavik::ReportMode::none);
    if (std::strcmp(TAVIK_VERSION, "0.2") != 0) {
        std::fprintf(stderr, "consumer: version %s, expected 0.2\n", TAVIK_VERSION);
        return 1;
    }

    Tavik<unsigned char> image(16, 8, 1, 3, 0);
    const unsigned char red[] = {255, 0, 0};
    const unsigned char white[] = {255, 255, 255};
    image.draw_rectangle(0, 0, 3, 3, red).draw_text("A", 8, 0, white, nullptr, 8);

    headless::select();
    TavikDisplay display(image, "consumer");
    const std::vector<uint32_t> shown = headless::window_of(display)->pixels();
    if (shown.size() != 16 * 8 || shown[0] != 0xFF0000u || shown[7 * 16 + 5] != 0) {
        std::fprintf(stderr, "consumer: the display shows other pixels than drawn\n");
        return 1;
    }

    // A screenshot saved and loaded again, as PNG and as JPEG.
    const Tavik<unsigned char> snapshot = display.get_snapshot();
    char folder[] = "/tmp/tavik-consumer-XXXXXX";
    if (!mkdtemp(folder)) return 1;
    const std::string png = std::string(folder) + "/shot.png", jpeg = std::string(folder) + "/shot.jpg";
    snapshot.save(png.c_str()).save(jpeg.c_str());
    const Tavik<unsigned char> loaded = Tavik<unsigned char>::get_load(png.c_str());
    const bool same = loaded.size() == image.size() && std::memcmp(loaded.data, image.data, image.size()) == 0;
    const bool jpeg_read = Tavik<unsigned char>::get_load(jpeg.c_str()).width == 16;
    std::remove(png.c_str());
    std::remove(jpeg.c_str());
    std::remove(folder);
    if (!same || !jpeg_read) {
        std::fprintf(stderr, "consumer: a saved screenshot loads as other pixels\n");
        return 1;
    }

    try {
        image.draw_line(0, 0, 1, 1, nullptr);
    } catch (const std::exception& error) {
        if (std::strstr(error.what(), "draw_line()") == nullptr) return 1;
        std::printf("consumer: Tavik %s works\n", TAVIK_VERSION);
        return 0;
    }
    std::fprintf(stderr, "consumer: a null colour was accepted\n");
    return 1;
}
