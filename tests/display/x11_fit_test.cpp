// Fitting the buffer to a window the user resized, on an X server.
#include <gtest/gtest.h>

#include <string>

#include "tavik/display/native_display_p.h"
#include "fit_pictures.h"
#include "support/eventually.h"
#include "support/process.h"
#include "support/x_server.h"

namespace tavik_test {
namespace {

// On an X server: the window resized from outside (xdotool, no window
// manager) shows the fitted blocks, read back as another client would.
TEST(FitOnX, TheResizedWindowShowsTheFittedBlocks) {
    XServer server(800, 600);
    Observer observer(server);
    platform::select_backend(platform::Backend::x11);
    TavikDisplay display(fit_picture(), "fit", 0, 3);
    display.set_fit_to_window(true);
    const xcb_window_t id = platform::x11::window_id(display);
    ASSERT_TRUE(eventually([&] { return observer.mapped(id); }));
    ASSERT_EQ(run({"xdotool", "windowsize", std::to_string(id), "30", "20"}), 0);
    const std::vector<uint32_t> expected = fitted_blocks(display, 30, 20, 4, 1, 0);
    EXPECT_TRUE(eventually([&] { return observer.pixels(id, 30, 20) == expected; }));
    const auto [x, y] = observer.position(id);
    ASSERT_EQ(run({"xdotool", "mousemove", std::to_string(x + 27), std::to_string(y + 17)}), 0);
    EXPECT_TRUE(eventually([&] { return display.mouse_x == 6 && display.mouse_y == 4; }))
        << display.mouse_x << ", " << display.mouse_y;
}

}  // namespace
}  // namespace tavik_test
