// The rules of the game, driven without a window: a stand-in display
// supplies the mouse column and records cursor warps and the title.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tavik/filters/random.h"
#include "game/assets.h"
#include "game/game_state.h"

using namespace tavik_kolvex;
using Image = Tavik<unsigned char>;
using Point = std::pair<int, int>;

namespace {

// What advance_game needs from a display, with a record of what it asked.
struct RecordingDisplay {
    int mouse_x = 0;
    int mouse_y = 0;
    std::vector<Point> warps;
    std::string title;

    // Like the display's: the cursor moves and the position is remembered.
    void set_mouse(int x, int y) {
        warps.emplace_back(x, y);
        mouse_x = x;
        mouse_y = y;
    }
    void set_title(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        char text[1024];
        va_list arguments;
        va_start(arguments, format);
        std::vsnprintf(text, sizeof text, format, arguments);
        va_end(arguments);
        title = text;
    }
};

// A state of the real sizes on a plain background, quick to make: the rules
// only depend on the pictures' sizes, and on the background for repainting.
GameState plain_state() {
    GameState state;
    state.board = make_board();
    state.background = Image(256, 360, 1, 3, 40);
    state.board_image = Image(256, 360, 1, 3, 7);
    state.brick = Image(32, 16, 1, 1, 200);
    state.ball = Image(8, 8, 1, 3, 0);
    state.paddle = Image(64, 8, 1, 3, 0);
    return state;
}

// The mouse column that asks for the paddle at `paddle_x`.
int mouse_for(int paddle_x) { return (paddle_x + 128) / 2; }

void set_brick(GameState& state, uint32_t x, uint32_t y) { state.board.data[state.board.offset(x, y, 0, 0)] = 1; }
unsigned char brick_at(const GameState& state, uint32_t x, uint32_t y) {
    return state.board.data[state.board.offset(x, y, 0, 0)];
}

struct Ball {
    float x, y, vx, vy;
};

struct FrameCase {
    const char* name;
    float paddle_x;
    int mouse_x;
    Ball before;
    std::optional<Point> brick;  // a standing brick, by board cell
    float expected_paddle_x;
    Ball expected;
    std::vector<Point> expected_warps;
    uint32_t expected_score;
};

// A ball far from walls, paddle and bricks.
constexpr Ball resting{128, 250, 0, 0};

}  // namespace

TEST(GameRules, OneFrameFollowsTheRules) {
    const float just_below_3_9 = 3.9f;
    const FrameCase cases[] = {
        // Paddle stops and cursor warps.
        {"mouse 80: left stop, no warp", 128, 80, resting, {}, 32, resting, {}, 0},
        {"mouse 79: clamped, warped", 128, 79, resting, {}, 32, resting, {{80, 180}}, 0},
        {"mouse 176: clamped, warped", 128, 176, resting, {}, 223, resting, {{175, 180}}, 0},
        {"mouse 175: free", 128, 175, resting, {}, 222, resting, {}, 0},
        {"no mouse, paddle at 128: warp left", 128, -1, resting, {}, 128, resting, {{80, 180}}, 0},
        {"no mouse, paddle at 129: warp right", 129, -1, resting, {}, 129, resting, {{175, 180}}, 0},
        // Side walls: the move is undone and vx flips.
        {"right wall at 252.0", 128, 128, {250, 250, 2, 1}, {}, 128, {250, 250, -2, 1}, {}, 0},
        {"251.5 is short of the right wall", 128, 128, {249.5f, 250, 2, 1}, {}, 128, {251.5f, 251, 2, 1}, {}, 0},
        {"left wall at 3.0", 128, 128, {5, 250, -2, 1}, {}, 128, {5, 250, 2, 1}, {}, 0},
        {"left wall at 3.9", 128, 128, {just_below_3_9, 250, 0, 1}, {}, 128, {just_below_3_9, 250, -0.0f, 1}, {}, 0},
        {"4.0 is clear of the left wall", 128, 128, {4, 250, 0, 1}, {}, 128, {4, 251, 0, 1}, {}, 0},
        // Ceiling.
        {"ceiling", 128, 128, {128, 6, 0, -3}, {}, 128, {128, 4, 0, 3}, {}, 0},
        // Paddle hit zone, paddle at 100 (68 to 132 inclusive).
        {"paddle top row 340.0", 100, 114, {100, 339, 0, 1}, {}, 100, {100, 340, 0, -1}, {}, 0},
        {"paddle 347.9", 100, 114, {100, 346.9f, 0, 1}, {}, 100, {100, 340, 0, -1}, {}, 0},
        {"348.0 misses", 100, 114, {100, 347, 0, 1}, {}, 100, {100, 348, 0, 1}, {}, 0},
        {"left end 68.0", 100, 114, {68, 343, 0, 1}, {}, 100, {68, 340, 0, -1}, {}, 0},
        {"67.9 misses", 100, 114, {67.9f, 343, 0, 1}, {}, 100, {67.9f, 344, 0, 1}, {}, 0},
        {"right end 132.0", 100, 114, {132, 343, 0, 1}, {}, 100, {132, 340, 0, -1}, {}, 0},
        {"132.1 misses", 100, 114, {132.1f, 343, 0, 1}, {}, 100, {132.1f, 344, 0, 1}, {}, 0},
        // Spin: a quarter of the paddle's move, |vx| capped at 8 keeping its sign.
        {"spin 2 + 10 capped", 100, mouse_for(140), {120, 343, 2, 1}, {}, 140, {120, 340, 8, -1}, {}, 0},
        {"spin 2 - 10 not capped", 140, mouse_for(100), {100, 343, 2, 1}, {}, 100, {100, 340, -8, -1}, {}, 0},
        {"spin -2 - 10 capped", 140, mouse_for(100), {100, 343, -2, 1}, {}, 100, {100, 340, -8, -1}, {}, 0},
        // Bricks: the brick of column 3, row 5 covers (96, 80) to (127, 95).
        {"brick entered from the left", 128, 128, {94, 85, 4, 0}, {{3, 5}}, 128, {98, 85, -4, 0}, {}, 1},
        {"brick entered from below", 128, 128, {100, 97, 0, -3}, {{3, 5}}, 128, {100, 94, 0, 3}, {}, 1},
        {"brick entered from above", 128, 128, {100, 78, 0, 3}, {{3, 5}}, 128, {100, 81, 0, -3}, {}, 1},
        {"already inside the cell", 128, 128, {100, 90, 1, 1}, {{3, 5}}, 128, {101, 91, 1, 1}, {}, 1},
        {"no brick there", 128, 128, {94, 85, 4, 0}, {{4, 5}}, 128, {98, 85, 4, 0}, {}, 0},
        {"row 160 is below the bricks", 128, 128, {130, 163, 0, -3}, {{4, 9}}, 128, {130, 160, 0, -3}, {}, 0},
        {"row 159 is in the last brick row", 128, 128, {130, 163, 0, -4}, {{4, 9}}, 128, {130, 159, 0, 4}, {}, 1},
    };
    for (const FrameCase& frame : cases) {
        SCOPED_TRACE(frame.name);
        GameState state = plain_state();
        state.paddle_x = frame.paddle_x;
        state.ball_x = frame.before.x;
        state.ball_y = frame.before.y;
        state.ball_vx = frame.before.vx;
        state.ball_vy = frame.before.vy;
        state.brick_count = 5;
        if (frame.brick) {
            set_brick(state, frame.brick->first, frame.brick->second);
        }
        RecordingDisplay display;
        display.mouse_x = frame.mouse_x;

        state.advance_game(display);

        EXPECT_EQ(state.paddle_x, frame.expected_paddle_x);
        EXPECT_EQ(state.ball_x, frame.expected.x);
        EXPECT_EQ(state.ball_y, frame.expected.y);
        EXPECT_EQ(state.ball_vx, frame.expected.vx);
        EXPECT_EQ(state.ball_vy, frame.expected.vy);
        EXPECT_EQ(display.warps, frame.expected_warps);
        EXPECT_EQ(state.score, frame.expected_score);
        if (frame.brick) {
            EXPECT_EQ(brick_at(state, frame.brick->first, frame.brick->second), frame.expected_score == 0 ? 1 : 0);
        }
        EXPECT_EQ(display.title, "Score : " + std::to_string(frame.expected_score) + "/5");
    }
}

TEST(GameRules, MissingMouseIsPutBackWhereThePaddleIs) {
    GameState state = plain_state();
    state.paddle_x = 128;
    RecordingDisplay display;
    display.mouse_x = -1;
    state.advance_game(display);
    EXPECT_EQ(display.mouse_x, 80);
    EXPECT_EQ(display.mouse_y, 180);
    // The next frame reads the warped position: the paddle jumps to its stop.
    display.warps.clear();
    state.advance_game(display);
    EXPECT_EQ(state.paddle_x, 32.0f);
    EXPECT_TRUE(display.warps.empty());
}

TEST(GameRules, DestroyedBrickIsRepaintedFromTheBackground) {
    GameState state = plain_state();
    // A background that differs from place to place, so the crop's origin shows.
    for (uint32_t i = 0; i < state.background.size(); ++i) {
        state.background.data[i] = static_cast<unsigned char>(i * 7 + 3);
    }
    set_brick(state, 3, 5);
    state.brick_count = 1;
    state.ball_x = 94;
    state.ball_y = 85;
    state.ball_vx = 4;
    RecordingDisplay display;
    display.mouse_x = 128;
    state.advance_game(display);

    for (uint32_t c = 0; c < 3; ++c) {
        for (uint32_t y = 0; y < 360; ++y) {
            for (uint32_t x = 0; x < 256; ++x) {
                const bool in_cell = x >= 96 && x < 128 && y >= 80 && y < 96;
                const uint32_t i = state.board_image.offset(x, y, 0, c);
                ASSERT_EQ(state.board_image.data[i], in_cell ? state.background.data[i] : 7)
                    << x << "," << y << "," << c;
            }
        }
    }
    // The last brick ends the game at once, the ball still in play.
    EXPECT_TRUE(state.is_game_over());
    EXPECT_EQ(display.title, "Score : 1/1");
}

TEST(GameRules, GameIsOverBelowTheWindowOrWithoutBricks) {
    const struct {
        float ball_y;
        uint32_t score, brick_count;
        bool over;
    } cases[] = {
        {360.0f, 0, 5, false},
        {360.5f, 0, 5, true},
        {200.0f, 5, 5, true},  // every brick destroyed
        {0.0f, 0, 0, true},    // before the first game
    };
    for (const auto& c : cases) {
        GameState state = plain_state();
        state.ball_y = c.ball_y;
        state.score = c.score;
        state.brick_count = c.brick_count;
        EXPECT_EQ(state.is_game_over(), c.over) << c.ball_y << " " << c.score << "/" << c.brick_count;
    }
}

TEST(GameRules, NewGameLaysBricksFromTheGenerator) {
    GameState state = plain_state();
    state.brick = make_brick();
    state.paddle_x = 150;
    state.score = 9;
    set_brick(state, 0, 0);  // left over from a previous game

    const uint32_t seed = 12345;
    tavik_library::tavik::srand(seed);
    state.new_game();
    const int next_draw = tavik_library::tavik::rand();

    // The same draws, in their order: a lay test per cell, then blue, green, red.
    tavik_library::tavik::srand(seed);
    auto intensity = [](int r) { return 100 + 155 * (r / 32767.0); };
    // The painter's rounding: colour to float, times the brick value, over 255.
    auto painted = [](double color, unsigned char value) {
        const float product = static_cast<float>(color) * static_cast<float>(value);
        return static_cast<unsigned char>(static_cast<float>(product / 255.0));
    };
    uint32_t laid = 0;
    for (uint32_t y = 0; y < 10; ++y) {
        for (uint32_t x = 0; x < 8; ++x) {
            SCOPED_TRACE(testing::Message() << "cell " << x << "," << y);
            const int r = tavik_library::tavik::rand();
            const bool brick = r <= 19660;
            ASSERT_EQ(brick_at(state, x, y), brick ? 1 : 0);
            // (30, 0) of a cell is a brick pixel of value 255.
            const uint32_t px = 32 * x + 30;
            const uint32_t py = 16 * y;
            if (!brick) {
                for (uint32_t c = 0; c < 3; ++c) {
                    EXPECT_EQ(state.board_image.data[state.board_image.offset(px, py, 0, c)], 40);
                }
                continue;
            }
            ++laid;
            const double blue = intensity(tavik_library::tavik::rand());
            const double green = intensity(tavik_library::tavik::rand());
            const double red = intensity(tavik_library::tavik::rand());
            const double colors[] = {red, green, blue};
            for (uint32_t c = 0; c < 3; ++c) {
                EXPECT_EQ(state.board_image.data[state.board_image.offset(px, py, 0, c)], painted(colors[c], 255))
                    << "channel " << c;
            }
        }
    }
    EXPECT_EQ(next_draw, tavik_library::tavik::rand()) << "new_game drew more or fewer numbers";
    EXPECT_GT(laid, 0u);
    EXPECT_EQ(state.brick_count, laid);
    EXPECT_EQ(state.score, 0u);
    EXPECT_EQ(state.ball_x, 128.0f);
    EXPECT_EQ(state.ball_y, 168.0f);
    EXPECT_EQ(state.ball_vx, 2.0f);
    EXPECT_EQ(state.ball_vy, 3.0f);
    EXPECT_EQ(state.paddle_x, 150.0f);  // the paddle stays where it was
    // Below the brick field the playfield is the full-brightness background.
    for (uint32_t c = 0; c < 3; ++c) {
        EXPECT_EQ(state.board_image.data[state.board_image.offset(10, 200, 0, c)], 40);
    }
}
