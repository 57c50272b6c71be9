// The display scale on a real X server: the window's blocks as another
// client reads them, real pointer motion mapped back, and the scale the
// screen suggests from its resources and its physical size.
#include <gtest/gtest.h>
#include <xcb/randr.h>

#include <cstring>
#include <string>

#include "tavik/display/display.h"
#include "tavik/display/native_display_p.h"
#include "window_pattern.h"
#include "support/x_server.h"

namespace tavik_test {
namespace {

using namespace tavik_library;
namespace x11 = tavik_library::platform::x11;

class X11Scale : public ::testing::Test {
protected:
    void SetUp() override { platform::select_backend(platform::Backend::x11); }
};

TEST_F(X11Scale, TheWindowShowsBlocksAndThePointerIsMappedBack) {
    XServer server(1280, 1024);
    Observer observer;
    const Tavik<unsigned char> image = pattern(61, 37);
    TavikDisplay display;
    display.set_scale(3);
    display.assign(61, 37, "scaled");
    display.display(image);
    display.move(100, 80);
    const xcb_window_t id = x11::window_id(display);
    const std::vector<uint32_t> want = blocks(expected_pixels(image), 61, 37, 3);
    EXPECT_TRUE(eventually([&] { return observer.pixels(id, 183, 111) == want; }));
    EXPECT_EQ(observer.size(id), std::make_pair(183, 111));

    // xdotool moves the real pointer to window pixel (3 x 20 + 2, 3 x 30).
    ASSERT_EQ(run({"xdotool", "mousemove", "162", "170"}), 0);
    EXPECT_TRUE(eventually([&] { return display.mouse_x == 20 && display.mouse_y == 30; }))
        << display.mouse_x << ", " << display.mouse_y;
    display.set_mouse(60, 36);
    EXPECT_TRUE(eventually([&] { return observer.pointer() == std::make_pair(100 + 60 * 3 + 1, 80 + 36 * 3 + 1); }));
}

// Replaces the root window's resource database, as xrdb would.
void set_resources(Observer& observer, const std::string& text) {
    xcb_change_property(observer.connection(), XCB_PROP_MODE_REPLACE, observer.root(), XCB_ATOM_RESOURCE_MANAGER,
                        XCB_ATOM_STRING, 8, static_cast<uint32_t>(text.size()), text.data());
    std::free(xcb_get_input_focus_reply(observer.connection(), xcb_get_input_focus(observer.connection()), nullptr));
}

// Gives the screen a physical size, as a server reading its monitor's would.
void set_millimetres(Observer& observer, uint16_t width, uint16_t height, uint16_t mm_width, uint16_t mm_height) {
    xcb_connection_t* c = observer.connection();
    std::free(xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 3), nullptr));
    xcb_generic_error_t* error =
        xcb_request_check(c, xcb_randr_set_screen_size_checked(c, observer.root(), width, height, mm_width, mm_height));
    ASSERT_EQ(error, nullptr) << "RandR refused the screen size";
}

TEST_F(X11Scale, TheScreenSuggestsAScaleFromXftDpiElseItsPhysicalSize) {
    XServer server(2560, 1440);
    Observer observer;
    // Xvfb's own size gives about 100 dots per inch.
    EXPECT_EQ(TavikDisplay::suggested_scale(), 1u);

    struct Case {
        const char* resources;
        uint32_t scale;
    };
    for (const Case& c : {Case{"Xft.dpi:\t192\n", 2}, Case{"Xft.antialias:\t1\nXft.dpi:\t288.0\n", 3},
                          Case{"*background:\tblack\nXft.dpi: 120\n", 1}, Case{"Xft.dpi:\tmany\n", 1}}) {
        set_resources(observer, c.resources);
        EXPECT_EQ(TavikDisplay::suggested_scale(), c.scale) << c.resources;
    }

    // 2560 pixels over 339 mm: 192 dots per inch. The resource, where set,
    // still comes first.
    set_millimetres(observer, 2560, 1440, 339, 191);
    set_resources(observer, "Xft.dpi:\t96\n");
    EXPECT_EQ(TavikDisplay::suggested_scale(), 1u);
    set_resources(observer, "");
    EXPECT_EQ(TavikDisplay::suggested_scale(), 2u);
}

}  // namespace
}  // namespace tavik_test
