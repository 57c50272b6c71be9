// The display on real Windows windows (under Wine, on the X server that
// DISPLAY names): what the screen shows, what the window hears from the
// system's own input, its geometry, closing, the cursor and full screen.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "tavik/display/display.h"
#include "tavik/display/native_display_p.h"
#include "tavik/report/exception.h"
#include "support/eventually.h"
#include "window_pattern.h"

namespace tavik_test {
namespace {

using namespace tavik_library;
using namespace std::chrono_literals;

class Win32Display : public ::testing::Test {
protected:
    void SetUp() override { platform::select_backend(platform::Backend::win32); }
};

HWND handle(const TavikDisplay& display) { return static_cast<HWND>(platform::win32::window_handle(display)); }

POINT client_origin(HWND window) {
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    return origin;
}

// What the screen shows in a rectangle, as 0x00RRGGBB, rows top down: read
// from the screen itself, as a screenshot would.
std::vector<uint32_t> screen_pixels(POINT origin, uint32_t width, uint32_t height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = static_cast<LONG>(width);
    info.bmiHeader.biHeight = -static_cast<LONG>(height);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    std::vector<uint32_t> pixels;
    if (bitmap) {
        HGDIOBJ previous = SelectObject(memory, bitmap);
        if (BitBlt(memory, 0, 0, static_cast<int>(width), static_cast<int>(height), screen, origin.x, origin.y,
                   SRCCOPY)) {
            const auto* p = static_cast<const uint32_t*>(bits);
            pixels.assign(p, p + size_t{width} * height);
            for (uint32_t& pixel : pixels) pixel &= 0x00FFFFFFu;
        }
        SelectObject(memory, previous);
        DeleteObject(bitmap);
    }
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return pixels;
}

// Input as the system's own devices deliver it, to the window in front.
void send(INPUT input) { ASSERT_EQ(SendInput(1, &input, sizeof(INPUT)), 1u); }

void send_mouse(DWORD flags, DWORD data = 0) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    input.mi.mouseData = data;
    send(input);
}

void send_key(WORD code, bool release) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = code;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(code, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = release ? KEYEVENTF_KEYUP : 0;
    send(input);
}

TEST_F(Win32Display, ShowsExactlyTheImagesPixels) {
    struct Case {
        uint32_t width, height, events;
    };
    for (const Case& c : {Case{61, 37, 3}, Case{900, 700, 3}, Case{130, 90, 0}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + ", events " +
                     std::to_string(c.events));
        const Tavik<unsigned char> image = pattern(c.width, c.height);
        TavikDisplay display(image, "pixels", 0, c.events);
        HWND window = handle(display);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(IsWindowVisible(window));
        const std::vector<uint32_t> want = expected_pixels(image);
        std::vector<uint32_t> got;
        EXPECT_TRUE(eventually([&] {
            got = screen_pixels(client_origin(window), c.width, c.height);
            return got == want;
        }));
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) ASSERT_EQ(got[i], want[i]) << "pixel " << i;
    }
}

TEST_F(Win32Display, WindowIsAFramedMdiClientWithTheTitle) {
    TavikDisplay display(pattern(300, 200), "Title \xE9t\xE9");
    HWND window = handle(display);
    wchar_t class_name[32] = {};
    GetClassNameW(window, class_name, 32);
    EXPECT_EQ(_wcsicmp(class_name, L"MDICLIENT"), 0) << class_name;
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    EXPECT_EQ(style & WS_OVERLAPPEDWINDOW, WS_OVERLAPPEDWINDOW);
    char caption[64] = {};
    GetWindowTextA(window, caption, sizeof caption);
    EXPECT_STREQ(caption, "Title \xE9t\xE9");
    display.set_title("Score : %d/%d", 3, 40);
    GetWindowTextA(window, caption, sizeof caption);
    EXPECT_STREQ(caption, "Score : 3/40");
    // The client area has the buffer's size; the frame is Windows' own.
    RECT client{};
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 300);
    EXPECT_EQ(client.bottom, 200);
    RECT frame{0, 0, 300, 200};
    AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
    RECT outer{};
    GetWindowRect(window, &outer);
    EXPECT_EQ(outer.right - outer.left, frame.right - frame.left);
    EXPECT_EQ(outer.bottom - outer.top, frame.bottom - frame.top);
    const POINT origin = client_origin(window);
    EXPECT_EQ(display.window_x, origin.x);
    EXPECT_EQ(display.window_y, origin.y);
}

TEST_F(Win32Display, MovesAndResizesByTheClientArea) {
    TavikDisplay display(pattern(300, 200), "geometry");
    HWND window = handle(display);

    display.move(150, 120);
    POINT origin = client_origin(window);
    EXPECT_EQ(origin.x, 150);
    EXPECT_EQ(origin.y, 120);
    EXPECT_EQ(display.window_x, 150);
    EXPECT_FALSE(display.is_moved);

    display.resize(400, 250);
    RECT client{};
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 400);
    EXPECT_EQ(client.bottom, 250);
    EXPECT_EQ(display.width, 400u);
    EXPECT_FALSE(display.is_resized);
    origin = client_origin(window);
    EXPECT_EQ(origin.x, 150);
    EXPECT_EQ(origin.y, 120);

    // The user moves and sizes the window: the display records it.
    RECT outer{};
    GetWindowRect(window, &outer);
    MoveWindow(window, outer.left + 30, outer.top + 20, outer.right - outer.left + 50,
               outer.bottom - outer.top + 40, TRUE);
    EXPECT_TRUE(eventually([&] { return display.is_moved && display.is_resized; }));
    EXPECT_EQ(display.window_x, 180);
    EXPECT_EQ(display.window_y, 140);
    EXPECT_EQ(display.window_width, 450u);
    EXPECT_EQ(display.window_height, 290u);
    EXPECT_EQ(display.width, 400u);  // the buffer keeps its size
}

TEST_F(Win32Display, ExtremeCoordinatesStayInRange) {
    TavikDisplay display(pattern(64, 48), "extremes");
    HWND window = handle(display);
    const int extremes[] = {INT_MIN, INT_MIN + 1, -1, 0, 1, INT_MAX - 1, INT_MAX};
    for (const int x : extremes) {
        for (const int y : {INT_MIN, 0, INT_MAX}) {
            SCOPED_TRACE(testing::Message() << "move(" << x << ", " << y << ")");
            display.move(x, y);
            // Wherever the system put the window, the display reads it back.
            display.update_window_position();
            const POINT origin = client_origin(window);
            EXPECT_EQ(display.window_x, origin.x);
            EXPECT_EQ(display.window_y, origin.y);
        }
    }
    display.move(100, 50);
    for (const int x : {0, 1, INT_MAX - 1, INT_MAX}) {
        display.set_mouse(x, x);
        EXPECT_EQ(display.mouse_x, x);
    }
}

// Windows keeps window sizes within 16-bit coordinates: a display beyond
// them is refused before its buffer is made, and stays as it was.
TEST_F(Win32Display, WindowsBeyondWhatWindowsHoldsAreRefused) {
    TavikDisplay display(pattern(32, 24), "limits");
    const std::pair<int, int> sizes[] = {{INT_MIN, -1}, {32768, 1}, {1, 32768}};
    for (const auto& [w, h] : sizes) {
        SCOPED_TRACE(testing::Message() << "resize(" << w << ", " << h << ")");
        EXPECT_THROW(display.resize(w, h), TavikArgumentException);
        EXPECT_EQ(display.width, 32u);
        EXPECT_EQ(display.window_width, 32u);
    }
    display.resize(32767, 1);
    EXPECT_EQ(display.width, 32767u);
}

TEST_F(Win32Display, SystemInputReachesTheEventFields) {
    TavikDisplay display(pattern(200, 100), "input");
    HWND window = handle(display);
    display.move(100, 100);
    SetForegroundWindow(window);
    ASSERT_TRUE(eventually([&] { return GetForegroundWindow() == window; }));

    SetCursorPos(100 + 30, 100 + 40);
    send_mouse(MOUSEEVENTF_MOVE);
    EXPECT_TRUE(eventually([&] { return display.mouse_x == 30 && display.mouse_y == 40; }));

    struct Button {
        DWORD down, up;
        uint32_t bit;
    };
    for (const Button& b : {Button{MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, 1},
                            Button{MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP, 2},
                            Button{MOUSEEVENTF_MIDDLEDOWN, MOUSEEVENTF_MIDDLEUP, 4}}) {
        send_mouse(b.down);
        EXPECT_TRUE(eventually([&] { return display.button == b.bit; })) << "button " << b.bit;
        send_mouse(b.up);
        EXPECT_TRUE(eventually([&] { return display.button == 0u && display.button_history[1] == b.bit; }))
            << "button " << b.bit;
    }

    send_mouse(MOUSEEVENTF_WHEEL, WHEEL_DELTA);
    EXPECT_TRUE(eventually([&] { return display.wheel_notches == 1; }));
    send_mouse(MOUSEEVENTF_WHEEL, static_cast<DWORD>(-2 * WHEEL_DELTA));
    EXPECT_TRUE(eventually([&] { return display.wheel_notches == -1; }));

    for (const WORD code : {WORD{'Q'}, WORD{VK_ESCAPE}, WORD{VK_TAB}, WORD{VK_RETURN}, WORD{VK_LEFT},
                            WORD{VK_DOWN}, WORD{VK_F1}, WORD{'7'}, WORD{VK_SPACE}}) {
        send_key(code, false);
        EXPECT_TRUE(eventually([&] { return display.key == code; })) << "key " << code;
        send_key(code, true);
        EXPECT_TRUE(eventually([&] { return display.key == 0u && display.key_history[1] == code; }))
            << "key " << code;
    }

    // Outside the client area the pointer has no position in it.
    SetCursorPos(100 + 250, 100 + 40);
    send_mouse(MOUSEEVENTF_MOVE);
    SetCursorPos(100 + 10, 100 + 10);
    send_mouse(MOUSEEVENTF_MOVE);
    EXPECT_TRUE(eventually([&] { return display.mouse_x == 10 && display.mouse_y == 10; }));
}

// The keys the system sends type their characters (Shift included), and a
// character past U+FFFF, which WM_CHAR carries in two halves, arrives whole.
TEST_F(Win32Display, SystemKeysTypeTextIntoTheInputQueue) {
    TavikDisplay display(pattern(64, 48), "text");
    HWND window = handle(display);
    SetForegroundWindow(window);
    ASSERT_TRUE(eventually([&] { return GetForegroundWindow() == window; }));
    const auto tap = [](WORD code) {
        send_key(code, false);
        send_key(code, true);
    };
    tap('B');
    send_key(VK_SHIFT, false);
    tap('A');
    tap('1');
    send_key(VK_SHIFT, true);
    std::string text;
    std::vector<uint32_t> modifiers;
    const auto read_until = [&](size_t bytes) {
        return eventually([&] {
            while (std::optional<TavikInputEvent> e = display.next_input()) {
                if (e->kind != TavikInputKind::text) continue;
                text += e->text;
                modifiers.push_back(e->modifiers);
            }
            return text.size() >= bytes;
        });
    };
    EXPECT_TRUE(read_until(3)) << text;
    // Posted messages come before the system's input: posted once that is in.
    PostMessageW(window, WM_CHAR, 0xD83D, 0);
    PostMessageW(window, WM_CHAR, 0xDE00, 0);
    EXPECT_TRUE(read_until(7)) << text;
    EXPECT_EQ(text, "bA!\xF0\x9F\x98\x80");
    ASSERT_EQ(modifiers.size(), 4u);
    EXPECT_EQ(modifiers[1], TavikInputEvent::shift);
}

// A second press of a key already down is the system's repeat: flagged; the
// first press and the release are not.
TEST_F(Win32Display, RepeatsOfAHeldKeyAreFlaggedInTheInputQueue) {
    TavikDisplay display(pattern(64, 48), "repeats");
    HWND window = handle(display);
    SetForegroundWindow(window);
    ASSERT_TRUE(eventually([&] { return GetForegroundWindow() == window; }));
    send_key('A', false);
    send_key('A', false);
    send_key('A', true);
    std::vector<std::pair<TavikInputKind, bool>> keys;
    EXPECT_TRUE(eventually([&] {
        while (std::optional<TavikInputEvent> e = display.next_input()) {
            if (e->code == 'A' && (e->kind == TavikInputKind::key_down || e->kind == TavikInputKind::key_up)) {
                keys.emplace_back(e->kind, e->repeat);
            }
        }
        return keys.size() >= 3;
    }));
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0], std::pair(TavikInputKind::key_down, false));
    EXPECT_EQ(keys[1], std::pair(TavikInputKind::key_down, true));
    EXPECT_EQ(keys[2], std::pair(TavikInputKind::key_up, false));
}

TEST_F(Win32Display, ClosingHidesTheWindowAndMovingShowsItAgain) {
    TavikDisplay display(pattern(120, 80), "close");
    HWND window = handle(display);
    SendMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(eventually([&] { return display.is_closed.load(); }));
    EXPECT_TRUE(eventually([&] { return !IsWindowVisible(window); }));
    EXPECT_TRUE(IsWindow(window));  // hidden, not destroyed

    display.move(40, 50);
    EXPECT_FALSE(display.is_closed);
    EXPECT_TRUE(IsWindowVisible(window));
    const POINT origin = client_origin(window);
    EXPECT_EQ(origin.x, 40);
    EXPECT_EQ(origin.y, 50);

    display.reset();
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(Win32Display, CursorHidesOverTheWindowAndWarpsToItsClientArea) {
    TavikDisplay display(pattern(200, 150), "cursor");
    display.move(220, 180);
    display.set_mouse(15, 25);
    POINT pointer{};
    EXPECT_TRUE(eventually([&] { return GetCursorPos(&pointer) && pointer.x == 235 && pointer.y == 205; }))
        << pointer.x << ", " << pointer.y;
    EXPECT_EQ(display.mouse_x, 15);
    EXPECT_EQ(display.mouse_y, 25);

    // The window thread keeps the visibility; it reports it as the cursor
    // of its window.
    const DWORD window_thread = GetWindowThreadProcessId(handle(display), nullptr);
    auto showing = [&] {
        CURSORINFO info{};
        info.cbSize = sizeof info;
        AttachThreadInput(GetCurrentThreadId(), window_thread, TRUE);
        GetCursorInfo(&info);
        AttachThreadInput(GetCurrentThreadId(), window_thread, FALSE);
        return (info.flags & CURSOR_SHOWING) != 0;
    };
    display.hide_mouse();
    EXPECT_FALSE(display.cursor_visible);
    EXPECT_TRUE(eventually([&] { return !showing(); }));
    display.hide_mouse();  // a flag, not a count: one show undoes any hides
    display.show_mouse();
    EXPECT_TRUE(eventually([&] { return showing(); }));
}

// At scale 2 the client area is twice the buffer, the screen shows each
// pixel as a 2 x 2 block, and the pointer is counted in buffer pixels.
TEST_F(Win32Display, AScaledWindowShowsBlocksAndCountsBufferPixels) {
    const Tavik<unsigned char> image = pattern(61, 37);
    TavikDisplay display;
    display.set_scale(2);
    display.assign(61, 37, "scaled");
    display.display(image);
    display.move(100, 100);
    HWND window = handle(display);
    SetForegroundWindow(window);
    ASSERT_TRUE(eventually([&] { return GetForegroundWindow() == window; }));
    RECT client{};
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 122);
    EXPECT_EQ(client.bottom, 74);
    EXPECT_EQ(display.window_width, 61u);
    const std::vector<uint32_t> want = blocks(expected_pixels(image), 61, 37, 2);
    EXPECT_TRUE(eventually([&] { return screen_pixels(client_origin(window), 122, 74) == want; }));

    // Window pixel (41, 61) lies in buffer pixel (20, 30).
    SetCursorPos(100 + 41, 100 + 61);
    send_mouse(MOUSEEVENTF_MOVE);
    EXPECT_TRUE(eventually([&] { return display.mouse_x == 20 && display.mouse_y == 30; }))
        << display.mouse_x << ", " << display.mouse_y;
    display.set_mouse(60, 36);
    POINT pointer{};
    EXPECT_TRUE(eventually([&] { return GetCursorPos(&pointer) && pointer.x == 100 + 121 && pointer.y == 100 + 73; }))
        << pointer.x << ", " << pointer.y;
}

TEST_F(Win32Display, FullScreenIsABorderlessWindowOnABackdrop) {
    const uint32_t screen_width = static_cast<uint32_t>(GetSystemMetrics(SM_CXSCREEN));
    const uint32_t screen_height = static_cast<uint32_t>(GetSystemMetrics(SM_CYSCREEN));
    EXPECT_EQ(TavikDisplay::screen_width(), screen_width);
    EXPECT_EQ(TavikDisplay::screen_height(), screen_height);

    TavikDisplay display(pattern(320, 240), "full", 0, 3, true);
    HWND window = handle(display);
    EXPECT_EQ(GetWindowLongPtrW(window, GWL_STYLE) & (WS_POPUP | WS_CAPTION), WS_POPUP);
    const POINT origin = client_origin(window);
    EXPECT_EQ(origin.x, static_cast<LONG>(screen_width - 320) / 2);
    EXPECT_EQ(origin.y, static_cast<LONG>(screen_height - 240) / 2);
    // The backdrop, made on this thread, covers the whole screen behind it.
    HWND backdrop = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND found, LPARAM result) {
            *reinterpret_cast<HWND*>(result) = found;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&backdrop));
    ASSERT_NE(backdrop, nullptr);
    RECT cover{};
    GetWindowRect(backdrop, &cover);
    EXPECT_EQ(cover.left, 0);
    EXPECT_EQ(cover.top, 0);
    EXPECT_EQ(cover.right, static_cast<LONG>(screen_width));
    EXPECT_EQ(cover.bottom, static_cast<LONG>(screen_height));
    EXPECT_TRUE(IsWindowVisible(backdrop));

    display.reset();
    EXPECT_FALSE(IsWindow(backdrop));
    EXPECT_EQ(TavikDisplay::screen_width(), screen_width);
}

// A motion that arrives while the program's thread presents a frame is
// recorded with no further input to push it through.
TEST_F(Win32Display, MotionDuringAPresentIsNotHeldBack) {
    TavikDisplay display(pattern(512, 384), "held back");
    HWND window = handle(display);
    // The real pointer is kept off the window: a motion the system makes up
    // where the pointer stands would overwrite the posted one.
    RECT outer{};
    GetWindowRect(window, &outer);
    SetCursorPos(outer.right + 20, outer.bottom + 20);
    for (int trial = 0; trial < 200; ++trial) {
        const WORD x = static_cast<WORD>(1 + trial % 500);
        const WORD y = static_cast<WORD>(1 + trial % 2);
        auto program = std::async(std::launch::async, [&] { display.paint(); });
        PostMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
        program.wait();
        // A held motion stays held until the next input: a generous bound
        // catches it as surely, and Wine under load can take seconds.
        ASSERT_TRUE(eventually([&] { return display.mouse_x == x && display.mouse_y == y; }, 10s))
            << "trial " << trial << ": the motion to (" << x << ", " << y << ") was held back";
    }
}

TEST_F(Win32Display, NoWakeUpIsLost) {
    TavikDisplay display(pattern(32, 32), "rounds");
    HWND window = handle(display);
    constexpr int rounds = 500;
    std::atomic<int> finished{0};
    // Set, so that the program's first wait() is seen to begin by clearing
    // it, as every later one clears what the previous key set.
    display.has_event = true;
    auto program = std::async(std::launch::async, [&] {
        for (int i = 0; i < rounds; ++i) {
            display.wait();
            if (display.is_closed) return;
            finished = i + 1;
        }
    });
    for (int i = 0; i < rounds; ++i) {
        // Each key goes out once the program waits for it, that is once the
        // previous one was recorded and has_event cleared again.
        const uint32_t previous = i == 0 ? 0u : (i % 2 ? 'A' : 'B');
        const bool ready = eventually([&] { return finished == i && display.key == previous && !display.has_event; });
        if (!ready) {
            ADD_FAILURE() << "round " << i << " never came: a wake-up was lost (key " << display.key
                          << ", rounds finished " << finished << ")";
            break;
        }
        PostMessageW(window, WM_KEYDOWN, i % 2 ? 'B' : 'A', 1);
    }
    if (program.wait_for(10s) != std::future_status::ready) {
        ADD_FAILURE() << "the program never saw key " << finished;
        PostMessageW(window, WM_CLOSE, 0, 0);  // frees the waiter
    }
    program.wait();
    EXPECT_EQ(finished, rounds);
}

}  // namespace
}  // namespace tavik_test
