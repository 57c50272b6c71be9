// The Windows program under Wine on a virtual X server, played from outside
// as on Linux: what its window shows, a real click and a real key.
//
// Runs when TAVIK_WINDOWS_KOLVEX names the cross-built tavik_kolvex.exe; Wine
// takes its prefix from WINEPREFIX, which must allow only one X server per
// running wineserver: the test ends any wineserver of the prefix before and
// after it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <string>

#include "game/game_state.h"
#include "shown_frames.h"
#include "support/x_server.h"

using namespace tavik_test;
using namespace std::chrono_literals;

namespace {

// The scale the program should open at: 1, or what TAVIK_WINDOWS_KOLVEX_SCALE
// says where the Windows test run gave the desktop a higher DPI (2 at 192).
uint32_t expected_scale() {
    const char* scale = std::getenv("TAVIK_WINDOWS_KOLVEX_SCALE");
    return scale && *scale ? static_cast<uint32_t>(std::atoi(scale)) : 1;
}

// A screen the window fits at the expected scale, too low for the game to
// choose scale 2 for its size alone (that takes 1200 lines).
struct Screen {
    uint32_t width, height;
};
Screen screen_for(uint32_t scale) { return scale == 1 ? Screen{1024, 768} : Screen{1280, 1100}; }

// Each pixel of a picture `width` wide as a `scale` x `scale` block.
std::vector<uint32_t> scaled(const std::vector<uint32_t>& pixels, uint32_t width, uint32_t scale) {
    if (scale == 1) return pixels;
    std::vector<uint32_t> blocks;
    const size_t height = pixels.size() / width;
    for (size_t y = 0; y < height * scale; ++y) {
        for (size_t x = 0; x < size_t{width} * scale; ++x) blocks.push_back(pixels[y / scale * width + x / scale]);
    }
    return blocks;
}

// Wine for one X server: its own wineserver, quiet.
class WineSession {
public:
    explicit WineSession(const Observer& x)
        : environment_{x.display_variable(), "WINEDEBUG=-all"} {
        end_server();
    }
    ~WineSession() { end_server(); }
    WineSession(const WineSession&) = delete;
    WineSession& operator=(const WineSession&) = delete;

    const std::vector<std::string>& environment() const { return environment_; }

private:
    void end_server() { run_command({"wineserver", "-k"}, environment_); }

    std::vector<std::string> environment_;
};

// The pictures the program makes at start-up depend on the second it starts
// in, and Wine takes a while to start it: the test makes the pictures of
// every second while it waits, each within its second.
// With them comes the first game, which draws from the generator where the
// pictures left it.
struct Candidate {
    std::vector<uint32_t> pause_pixels;
    uint32_t first_game_bricks = 0;
};

void add_candidate_for_this_second(std::map<std::time_t, Candidate>& candidates, uint32_t scale) {
    const std::time_t now = std::time(nullptr);
    if (candidates.count(now)) return;
    GameState state = GameState::generate();
    if (std::time(nullptr) != now) return;  // the second ended meanwhile
    Candidate candidate;
    const Tavik<unsigned char> pause = pause_frame(state);
    candidate.pause_pixels = scaled(shown(pause), pause.width, scale);
    state.new_game();
    candidate.first_game_bricks = state.brick_count;
    candidates.emplace(now, std::move(candidate));
}

// The client area's pixels out of the whole window's, which holds the frame
// Wine draws around it.
std::vector<uint32_t> client_pixels(const std::vector<uint32_t>& window, const Observer::Geometry& outer,
                                    int32_t client_x, int32_t client_y, uint32_t width, uint32_t height) {
    const int32_t left = client_x - outer.x, top = client_y - outer.y;
    if (left < 0 || top < 0 || left + width > outer.width || top + height > outer.height ||
        window.size() != size_t{outer.width} * outer.height) {
        return {};
    }
    std::vector<uint32_t> pixels;
    for (uint32_t y = 0; y < height; ++y) {
        const auto row = window.begin() + (size_t{top + y} * outer.width + static_cast<size_t>(left));
        pixels.insert(pixels.end(), row, row + width);
    }
    return pixels;
}

// The client area the test saw, as a PPM file where TAVIK_WINDOWS_SCREENSHOT
// names one, for a person to look at.
void save_screenshot(const std::vector<uint32_t>& pixels, uint32_t width) {
    const char* file = std::getenv("TAVIK_WINDOWS_SCREENSHOT");
    if (!file || !*file) return;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << "P6\n" << width << " " << pixels.size() / width << "\n255\n";
    for (const uint32_t pixel : pixels) {
        const char rgb[] = {static_cast<char>(pixel >> 16), static_cast<char>(pixel >> 8), static_cast<char>(pixel)};
        out.write(rgb, 3);
    }
}

}  // namespace

TEST(WindowsProgram, ShowsThePauseScreenStartsOnAClickAndEndsOnEscape) {
    const char* program = std::getenv("TAVIK_WINDOWS_KOLVEX");
    if (!program || !*program) GTEST_SKIP() << "TAVIK_WINDOWS_KOLVEX does not name the Windows program";
    const uint32_t scale = expected_scale();
    const Screen screen = screen_for(scale);
    const uint32_t client_width = 256 * scale, client_height = 360 * scale;
    XServer xvfb(screen.width, screen.height);
    Observer x(xvfb);
    WineSession wine(x);

    std::map<std::time_t, Candidate> candidates;
    add_candidate_for_this_second(candidates, scale);
    ChildProcess game({"wine", program}, wine.environment());

    // The client area is centred on the screen; the window shows there, one
    // pixel per pixel (a block per pixel at scale 2), the pause frame the
    // library draws for the pictures of one of the seconds.
    const int32_t client_x = static_cast<int32_t>(screen.width - client_width) / 2;
    const int32_t client_y = static_cast<int32_t>(screen.height - client_height) / 2;
    std::optional<xcb_window_t> window;
    const Candidate* shown_state = nullptr;
    const bool shows_pause_screen = eventually(
        [&] {
            add_candidate_for_this_second(candidates, scale);
            if (!window) {
                window = x.find_window([](const std::string& caption) { return caption == "Tavik Kolvex"; });
                if (!window) return !game.running();
            }
            if (!x.mapped(*window)) return false;
            const std::vector<uint32_t> pixels =
                client_pixels(x.pixels(*window), x.geometry(*window), client_x, client_y, client_width, client_height);
            for (const auto& [second, candidate] : candidates) {
                if (pixels == candidate.pause_pixels) shown_state = &candidate;
            }
            if (shown_state) save_screenshot(pixels, client_width);
            return shown_state != nullptr;
        },
        60s);
    if (!shows_pause_screen || !shown_state) {
        std::string seen = "no window";
        if (window) {
            const Observer::Geometry outer = x.geometry(*window);
            const std::vector<uint32_t> pixels =
                client_pixels(x.pixels(*window), outer, client_x, client_y, client_width, client_height);
            size_t fewest = SIZE_MAX;
            for (const auto& [second, candidate] : candidates) {
                if (pixels.size() != candidate.pause_pixels.size()) continue;
                size_t different = 0;
                for (size_t i = 0; i < pixels.size(); ++i) different += pixels[i] != candidate.pause_pixels[i];
                fewest = std::min(fewest, different);
            }
            seen = "a window at " + std::to_string(outer.x) + ", " + std::to_string(outer.y) + ", " +
                   std::to_string(outer.width) + " x " + std::to_string(outer.height) + (x.mapped(*window) ? "" : " (not viewable)") +
                   ", " + std::to_string(fewest) + " pixels off the closest of " + std::to_string(candidates.size()) +
                   " pause screens";
        }
        FAIL() << "the window never showed the pause screen: " << seen << "\n" << game.standard_error();
    }

    // A real click starts the game the generator lays next.
    const std::string score = "Score : 0/" + std::to_string(shown_state->first_game_bricks);
    ASSERT_TRUE(run_command({"xdotool", "mousemove", std::to_string(client_x + 100 * scale),
                             std::to_string(client_y + 200 * scale),
                             "click", "1"},
                            {x.display_variable()}));
    EXPECT_TRUE(eventually([&] { return x.caption(*window) == score; })) << x.caption(*window);

    // A real Escape, held, reaches the window under the pointer and ends the
    // program with status 0.
    ASSERT_TRUE(run_command({"xdotool", "keydown", "Escape"}, {x.display_variable()}));
    const std::optional<int> status = game.wait_for_exit();
    run_command({"xdotool", "keyup", "Escape"}, {x.display_variable()});
    ASSERT_TRUE(status) << "the program did not end";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status << "\n"
                                                                  << game.standard_error();
}
