// The game's first pause screen as the headless backend shows it, for the
// web tests to compare the page's canvas with:
//
//   tavik_headless_pause_frame SECONDS [SCALE]
//
// writes the window's pixels as a binary PPM to the standard output. The
// game seeds its pictures with the calendar time in seconds; this program
// is handed the second the page drew in, through its own time().
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <chrono>
#include <thread>

#include "game/frame_loop.h"
#include "game/game_state.h"
#include "tavik/display/platform/headless/headless.h"
#include "tavik/report/report.h"

namespace {

std::time_t given_seconds = 0;

}  // namespace

// Replaces the C library's for this program: the library, linked in
// statically, calls this one.
extern "C" std::time_t time(std::time_t* out) noexcept {
    if (out) *out = given_seconds;
    return given_seconds;
}

int main(int argc, char** argv) {
    using namespace tavik_library;
    if (argc < 2) {
        std::fputs("usage: tavik_headless_pause_frame SECONDS [SCALE]\n", stderr);
        return 2;
    }
    given_seconds = static_cast<std::time_t>(std::strtoll(argv[1], nullptr, 10));
    const uint32_t scale = argc > 2 ? static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10)) : 1;
    tavik::set_report_mode(tavik::ReportMode::standard_error);
    platform::headless::select();

    tavik_kolvex::GameState state = tavik_kolvex::GameState::generate();
    tavik_kolvex::Tavik<unsigned char> frame = state.board_image;
    std::unique_ptr<TavikDisplay> display = tavik_kolvex::open_game_window(frame, scale);
    platform::headless::HeadlessWindow* window = platform::headless::headless_window(*display->window);
    // The window shows the board first, then the pause screen, whose text
    // is white (the dimmed board never is); Escape once it is there.
    std::thread pause([&] { tavik_kolvex::run_pause_screen(*display, state, frame); });
    std::vector<uint32_t> pixels;
    for (int waited = 0; std::find(pixels.begin(), pixels.end(), 0xFFFFFFu) == pixels.end(); ++waited) {
        if (waited == 10'000) {
            std::fputs("tavik_headless_pause_frame: no pause screen was shown\n", stderr);
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        pixels = window->pixels();
    }
    const uint32_t width = window->presented_width(), height = window->presented_height();
    window->press_key(27);
    window->release_key(27);
    pause.join();

    std::printf("P6\n%u %u\n255\n", width, height);
    for (const uint32_t p : pixels) {
        const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                                      static_cast<unsigned char>(p)};
        std::fwrite(rgb, 1, 3, stdout);
    }
    return 0;
}
