// The scale Windows suggests at the DPI set for the desktop. The Windows
// test run sets LogPixels in its own Wine prefix to 96, 144 and 192 in turn
// and runs this test at each with TAVIK_WINDOWS_DPI saying which; the
// program declares per-monitor DPI awareness in its manifest, as the game does.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tavik/display/display.h"

namespace {

TEST(Win32Dpi, SuggestedScaleIsTheDesktopDpiOver96RoundedHalfDown) {
    const char* set = std::getenv("TAVIK_WINDOWS_DPI");
    if (!set || !*set) GTEST_SKIP() << "TAVIK_WINDOWS_DPI does not say which DPI the desktop was given";
    const int dpi = std::atoi(set);
    HDC screen = GetDC(nullptr);
    ASSERT_NE(screen, nullptr);
    const int seen = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    ASSERT_EQ(seen, dpi) << "the program was not told the desktop's DPI";

    const struct {
        int dpi;
        uint32_t scale;
    } expected[] = {{96, 1}, {120, 1}, {144, 1}, {168, 2}, {192, 2}, {288, 3}};
    for (const auto& e : expected) {
        if (e.dpi == dpi) {
            EXPECT_EQ(tavik_library::TavikDisplay::suggested_scale(), e.scale) << dpi << " DPI";
            return;
        }
    }
    FAIL() << "no expected scale for " << dpi << " DPI";
}

}  // namespace
