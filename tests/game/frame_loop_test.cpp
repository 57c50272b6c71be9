// The whole game loop on the headless display: the loop runs on a thread of
// its own, paced by a gate that holds it between frames, while the test
// plays the user through the headless window and looks at what it shows.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tavik/display/headless_display.h"
#include "game/frame_loop.h"
#include "shown_frames.h"
#include "support/eventually.h"

using namespace tavik_kolvex;
using namespace tavik_library::platform;
using Image = Tavik<unsigned char>;
using tavik_test::eventually;
using tavik_test::pause_frame;
using tavik_test::playing_frame;
using tavik_test::shown;

namespace {

constexpr auto patience = std::chrono::seconds(20);

// The pause screen as a player should see it: the playfield at half its
// brightness, the text in white at (50, 170) in the font a request of 25
// selects.
Image expected_pause(const Image& board_image, const char* text) {
    Image frame = board_image;
    for (uint32_t i = 0; i < frame.size(); ++i) {
        frame.data[i] = static_cast<unsigned char>(frame.data[i] / 2);
    }
    const unsigned char white[] = {255, 255, 255};
    frame.draw_text(text, 50, 170, white, nullptr, 25u, 1.0f);
    return frame;
}

// Holds the loop at the end of every frame until the test lets it go on.
class FrameGate {
public:
    FramePacer pacer() {
        return [this] {
            std::unique_lock lock(mutex_);
            ++paced_;
            changed_.notify_all();
            changed_.wait(lock, [&] { return released_ >= paced_ || free_; });
        };
    }
    // Frames ended so far.
    uint64_t paced() {
        std::lock_guard lock(mutex_);
        return paced_;
    }
    bool wait_paced(uint64_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, patience, [&] { return paced_ >= count; });
    }
    // Lets the frame held at the gate go on.
    void release() {
        std::lock_guard lock(mutex_);
        released_ = paced_;
        changed_.notify_all();
    }
    // Runs the next frame and waits until it ends at the gate.
    bool step() {
        const uint64_t next = paced() + 1;
        release();
        return wait_paced(next);
    }
    void run_free() {
        std::lock_guard lock(mutex_);
        free_ = true;
        changed_.notify_all();
    }
    // Back to no frames, for the next loop of a test.
    void reset() {
        std::lock_guard lock(mutex_);
        paced_ = released_ = 0;
        free_ = false;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    uint64_t paced_ = 0;
    uint64_t released_ = 0;
    bool free_ = false;
};

class GameLoop : public testing::Test {
protected:
    void SetUp() override {
        headless::select(1280, 1024);
        state = GameState::generate();
        frame = state.board_image;
        display = open_game_window(frame);
        window = headless::window_of(*display);
        ASSERT_NE(window, nullptr);
    }

    void start() {
        loop = std::async(std::launch::async, [this] { return run_frame_loop(*display, state, frame, gate.pacer()); });
    }

    // The exit status of the loop, once it has ended.
    int finish() {
        if (loop.wait_for(patience) != std::future_status::ready) {
            ADD_FAILURE() << "the loop did not end";
            stop();
        }
        return loop.get();
    }

    // Ends a loop that a failed test left running.
    void stop() {
        gate.run_free();
        window->close();
        loop.wait();
    }

    void TearDown() override {
        if (loop.valid()) {
            stop();
        }
    }

    // Lets the pause screen (blocked until input) show its frame.
    bool pause_screen_shows(const GameState& expected_state) {
        const std::vector<uint32_t> expected = shown(pause_frame(expected_state));
        return eventually([&] { return window->pixels() == expected; });
    }

    GameState state;
    Image frame;
    std::unique_ptr<TavikDisplay> display;
    headless::HeadlessWindow* window = nullptr;
    FrameGate gate;
    std::future<int> loop;
};

}  // namespace

TEST_F(GameLoop, PlaysFromTheFirstPauseToGameOverAndQuitsOnEscape) {
    // The window opens centred, showing the dimmed background.
    EXPECT_EQ(window->caption(), "Tavik Kolvex");
    EXPECT_EQ(window->client_x(), (1280 - 256) / 2);
    EXPECT_EQ(window->client_y(), (1024 - 360) / 2);
    EXPECT_EQ(window->client_width(), 256u);
    EXPECT_EQ(window->client_height(), 360u);
    EXPECT_EQ(window->pixels(), shown(state.board_image));
    const Image dimmed = state.board_image;

    start();
    // "Get Ready ?" in white at (50, 170) over the background at a quarter
    // of its brightness, with the cursor visible.
    ASSERT_TRUE(pause_screen_shows(state));
    const Image get_ready = pause_frame(state);
    EXPECT_EQ(window->pixels(), shown(expected_pause(dimmed, "Get Ready ?")));
    Image quarter = dimmed;
    for (uint32_t i = 0; i < quarter.size(); ++i) {
        quarter.data[i] = static_cast<unsigned char>(state.background.data[i] / 4);
    }
    uint32_t white_pixels = 0;
    for (uint32_t y = 0; y < 360; ++y) {
        for (uint32_t x = 0; x < 256; ++x) {
            const bool in_text = x >= 50 && x < 50 + 11 * 16 && y >= 170 && y < 170 + 32;
            bool white = true;
            for (uint32_t c = 0; c < 3; ++c) {
                const uint32_t i = get_ready.offset(x, y, 0, c);
                white = white && get_ready.data[i] == 255;
                if (!in_text) {
                    ASSERT_EQ(get_ready.data[i], quarter.data[i]) << x << "," << y << "," << c;
                }
            }
            white_pixels += white && in_text;
        }
    }
    EXPECT_GT(white_pixels, 0u);
    EXPECT_TRUE(window->cursor_visible());

    // A click starts a game and hides the cursor.
    window->press_button(headless::left);
    ASSERT_TRUE(gate.wait_paced(1));
    window->release_button(headless::left);
    const uint32_t laid = state.brick_count;
    ASSERT_GT(laid, 0u);
    window->settle();
    EXPECT_FALSE(window->cursor_visible());

    // The first frame of play: the bricks on the full-brightness background,
    // the paddle and the ball, and the score in the title.
    ASSERT_TRUE(gate.step());
    EXPECT_EQ(window->caption(), "Score : 0/" + std::to_string(laid));
    EXPECT_EQ(window->pixels(), shown(playing_frame(state)));
    const uint32_t below_bricks = 300 * 256;  // (0, 300): no brick, no paddle
    EXPECT_EQ(window->pixels()[below_bricks], shown(state.background)[below_bricks]);

    // The paddle follows the mouse, twice as fast, centred at column 128.
    window->move_pointer(100, 200);
    ASSERT_TRUE(gate.step());
    EXPECT_EQ(state.paddle_x, 72.0f);
    window->move_pointer(150, 200);
    ASSERT_TRUE(gate.step());
    EXPECT_EQ(state.paddle_x, 172.0f);
    EXPECT_EQ(window->pixels(), shown(playing_frame(state)));

    // Left of column 80 the paddle stops and the cursor is put back at
    // column 80, row 180 of the window.
    window->move_pointer(20, 200);
    ASSERT_TRUE(gate.step());
    EXPECT_EQ(state.paddle_x, 32.0f);
    EXPECT_EQ(headless::pointer_x(), window->client_x() + 80);
    EXPECT_EQ(headless::pointer_y(), window->client_y() + 180);

    // A user's resize is undone at the end of the frame.
    window->resize(300, 200);
    ASSERT_TRUE(display->is_resized);
    ASSERT_TRUE(gate.step());
    EXPECT_EQ(window->client_width(), 256u);
    EXPECT_EQ(window->client_height(), 360u);
    EXPECT_FALSE(display->is_resized);

    // Keep the paddle at its left stop while the ball, served to the right,
    // falls past it: "Game Over !" over the field at half brightness.
    window->move_pointer(80, 200);
    bool over = false;
    for (int frame_count = 0; frame_count < 400 && !over; ++frame_count) {
        // While the loop is held the state is still; the pause frame it
        // would show depends on the bricks left only.
        const std::vector<uint32_t> game_over = shown(pause_frame(state));
        const uint64_t next = gate.paced() + 1;
        gate.release();
        ASSERT_TRUE(eventually([&] { return gate.paced() >= next || window->pixels() == game_over; }));
        over = gate.paced() < next;
    }
    ASSERT_TRUE(over) << "the ball was never lost";
    EXPECT_GT(state.ball_y, 360.0f);
    EXPECT_EQ(window->pixels(), shown(expected_pause(state.board_image, "Game Over !")));
    EXPECT_TRUE(window->cursor_visible());

    // Escape on the pause screen ends it, and the loop at the next frame.
    window->press_key(27);
    gate.run_free();
    EXPECT_EQ(finish(), 0);
}

TEST_F(GameLoop, AnyKeyStartsAGameAndQEndsIt) {
    start();
    ASSERT_TRUE(pause_screen_shows(state));
    window->press_key(32);
    ASSERT_TRUE(gate.wait_paced(1));
    window->release_key(32);
    ASSERT_TRUE(gate.step());
    EXPECT_EQ(window->caption(), "Score : 0/" + std::to_string(state.brick_count));
    window->press_key(81);
    gate.run_free();
    EXPECT_EQ(finish(), 0);
}

TEST_F(GameLoop, ATapWhosePressAndReleaseArriveTogetherStartsAGame) {
    start();
    ASSERT_TRUE(pause_screen_shows(state));
    {
        // The window thread handles both before the loop looks at the button.
        headless::Burst burst(*window);
        window->press_button(headless::left);
        window->release_button(headless::left);
    }
    ASSERT_TRUE(gate.wait_paced(1)) << "the tap was lost";
    EXPECT_GT(state.brick_count, 0u);
    window->close();
    gate.run_free();
    EXPECT_EQ(finish(), 0);
}

TEST_F(GameLoop, ClosingTheWindowEndsTheLoop) {
    start();
    ASSERT_TRUE(pause_screen_shows(state));
    window->close();
    gate.run_free();
    EXPECT_EQ(finish(), 0);
    EXPECT_EQ(gate.paced(), 1u) << "one pacing wait after the pause, then the end";
}

TEST_F(GameLoop, ClosingTheWindowDuringPlayEndsTheLoopAfterTheFrame) {
    start();
    ASSERT_TRUE(pause_screen_shows(state));
    window->click(headless::left);
    ASSERT_TRUE(gate.wait_paced(1));
    ASSERT_TRUE(gate.step());
    window->close();
    gate.release();
    EXPECT_EQ(finish(), 0);
    EXPECT_EQ(gate.paced(), 2u);
}

TEST_F(GameLoop, ATapEndsThePauseAsWhatItIsAndEscapeOrQTappedDuringPlayQuits) {
    struct Case {
        uint32_t key;
        bool during_play;
        bool quits;
    };
    const Case cases[] = {{escape_key, false, true}, {q_key, false, true}, {32, false, false},
                          {escape_key, true, true},  {q_key, true, true},  {32, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << (c.during_play ? " during play" : " at the pause"));
        TearDown();
        SetUp();
        gate.reset();
        start();
        ASSERT_TRUE(pause_screen_shows(state));
        if (c.during_play) {
            window->click(headless::left);
            ASSERT_TRUE(gate.wait_paced(1));
            ASSERT_TRUE(gate.step());
        }
        const uint64_t frames = gate.paced();
        {
            // Pressed and released before the loop looks again.
            headless::Burst burst(*window);
            window->press_key(c.key);
            window->release_key(c.key);
        }
        if (c.quits) {
            gate.run_free();
            EXPECT_EQ(finish(), 0);
            // During play no frame follows; at the pause the game laid is
            // never shown: one pacing wait, then the end.
            EXPECT_EQ(gate.paced(), frames + (c.during_play ? 0 : 1));
            continue;
        }
        gate.release();
        ASSERT_TRUE(gate.wait_paced(frames + 1)) << "the tap was lost";
        ASSERT_TRUE(gate.step());
        EXPECT_EQ(window->caption().rfind("Score : ", 0), 0u);
        stop();
    }
}

TEST_F(GameLoop, KeysAndClicksDuringPlayDoNotEndTheNextPause) {
    start();
    ASSERT_TRUE(pause_screen_shows(state));
    window->click(headless::left);
    ASSERT_TRUE(gate.wait_paced(1));
    // A key tapped and a click in the frame that loses the ball: the loop
    // reads them at its start, and the pause that follows waits for new input.
    window->press_key(32);
    window->release_key(32);
    window->click(headless::left);
    window->settle();
    state.ball_y = 10000.0f;
    const GameState game_over = state;
    gate.release();
    ASSERT_TRUE(pause_screen_shows(game_over)) << "the pause ended on input from the game before it";
    window->click(headless::left);
    ASSERT_TRUE(gate.wait_paced(2));
    EXPECT_FALSE(state.is_game_over());
    window->close();
    gate.run_free();
    EXPECT_EQ(finish(), 0);
}

TEST_F(GameLoop, PointerMotionOverThePauseScreenDrawsNothing) {
    start();
    ASSERT_TRUE(pause_screen_shows(state));
    const uint32_t presented = window->present_count();
    for (int x = 0; x < 20; ++x) {
        window->move_pointer(10 + x, 100);
        // The loop has looked at the motion once it is back in its wait,
        // whose start clears the flag.
        ASSERT_TRUE(eventually([&] { return !display->has_event; }));
    }
    EXPECT_EQ(window->present_count(), presented);
    // A resize undone still repaints.
    window->resize(300, 200);
    ASSERT_TRUE(eventually([&] { return window->client_width() == 256u && window->present_count() > presented; }));
    EXPECT_EQ(window->pixels(), shown(pause_frame(state)));
}

TEST_F(GameLoop, ALostWindowEndsTheLoopWithStatusOneAndSaysSo) {
    for (const bool during_play : {false, true}) {
        SCOPED_TRACE(during_play ? "during play" : "at the pause");
        TearDown();
        SetUp();
        gate.reset();
        start();
        ASSERT_TRUE(pause_screen_shows(state));
        if (during_play) {
            window->click(headless::left);
            ASSERT_TRUE(gate.wait_paced(1));
        }
        testing::internal::CaptureStderr();
        window->lose();
        gate.run_free();
        EXPECT_EQ(finish(), 1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(lost_display_message) + "\n");
        EXPECT_TRUE(display->is_closed);
        EXPECT_TRUE(display->is_lost);
    }
}
