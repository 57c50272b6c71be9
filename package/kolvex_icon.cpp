// Draws the game's icon from the game's own pictures: two rows of bricks,
// the ball and the paddle on the dimmed plasma of the playfield, 64 x 64.
//   tavik_kolvex_icon FILE.png
//   tavik_kolvex_icon FILE.ico    a Windows icon (Windows builds)
// The build runs it; the icon is installed with the game.
#include <cstdio>
#include <cstring>
#include <exception>

#include "tavik/filters/random.h"
#include "tavik/files/files.h"
#include "game/assets.h"
#include "tavik/report/exception.h"
#include "tavik/report/report.h"
#ifdef _WIN32
#include "package/windows/kolvex_ico.h"
#endif

using namespace tavik_library;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tavik_kolvex_icon FILE.png\n");
        return 2;
    }
    tavik::set_report_mode(tavik::ReportMode::standard_error);
    try {
        // The playfield's plasma, dimmed as before the first game. The game
        // seeds it from the clock; a fixed seed gives every build the same icon.
        Tavik<unsigned char> icon(64, 64, 1, 3, 0);
        tavik::srand(11);
        icon.draw_plasma(0, 0, 63, 63).blur(1, 8, 0);
        icon = tavik_kolvex::make_dimmed(icon);

        const Tavik<unsigned char> brick = tavik_kolvex::make_brick();
        tavik_kolvex::draw_brick(icon, brick, 0, 0, 230, 60, 50);
        tavik_kolvex::draw_brick(icon, brick, 1, 0, 240, 200, 40);
        tavik_kolvex::draw_brick(icon, brick, 0, 1, 60, 200, 80);
        tavik_kolvex::draw_brick(icon, brick, 1, 1, 60, 120, 240);
        icon.draw_image(tavik_kolvex::make_ball(), 36, 40);
        icon.draw_image(tavik_kolvex::make_paddle(), 0, 54);
#ifdef _WIN32
        const size_t length = std::strlen(argv[1]);
        if (length > 4 && std::strcmp(argv[1] + length - 4, ".ico") == 0) {
            if (!tavik_kolvex::write_ico(icon, argv[1])) {
                std::fprintf(stderr, "tavik_kolvex_icon: cannot write %s\n", argv[1]);
                return 1;
            }
            return 0;
        }
#endif
        icon.save(argv[1]);
    } catch (const TavikFileException& failure) {
        std::fprintf(stderr, "tavik_kolvex_icon: %s\n", failure.what());
        return 1;
    } catch (const std::exception&) {
        return 1;  // reported on the standard error stream
    }
    return 0;
}
