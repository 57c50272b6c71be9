/*
 * Builds the game's pictures, lays random brick fields and moves the paddle and ball one frame at
 * a time. generate() has to run first, because new_game() copies the finished background and takes
 * its geometry from picture sizes. During play, board records which cells still hold a brick and
 * board_image shows them, so a hit updates both together with the score. is_game_over() then
 * compares that score with brick_count.
 */
#include "game/game_state.h"

#include <cmath>

#include "tavik/filters/random.h"
#include "game/assets.h"

namespace tavik_kolvex {

namespace {

double draw_unit() { return tavik_library::tavik::rand() / 32767.0; }

}  // namespace

GameState GameState::generate() {
    GameState state;
    state.board = make_board();
    state.background = make_background(state.board);
    state.board_image = make_dimmed(state.background);
    state.brick = make_brick();
    state.ball = make_ball();
    state.paddle = make_paddle();
    // Reads the sizes of board_image and paddle, so both must be made by now: 256 - 64 / 2 = 224.
    state.paddle_x = static_cast<float>(state.playfield_width() - static_cast<int>(state.paddle.width / 2));
    return state;
}

void GameState::new_game() {
    board.fill(0);
    // Wipes the dimmed picture or the last game's leftover bricks, so it must come before the
    // bricks are drawn.
    board_image = background;
    score = 0;
    for (uint32_t y = 0; y < board.height; ++y) {
        for (uint32_t x = 0; x < board.width; ++x) {
            // About 60 % of the cells get a brick: draws up to 19660 of 32767.
            if (1 - 2 * draw_unit() + static_cast<double>(0.2f) < 0) {
                continue;
            }
            // Separate statements fix the order of the draws; as call arguments they could be
            // evaluated in any order and change the colours.
            const double blue = 100 + 155 * draw_unit();
            const double green = 100 + 155 * draw_unit();
            const double red = 100 + 155 * draw_unit();
            draw_brick(static_cast<int>(x), static_cast<int>(y), red, green, blue);
            board.data[board.offset(x, y, 0, 0)] = 1;
        }
    }
    // Cells are 0 or 1, so the sum is the number of bricks laid.
    brick_count = static_cast<uint32_t>(board.sum());
    ball_x = static_cast<float>(playfield_width() / 2);
    ball_y = static_cast<float>(brick_area_height() + static_cast<int>(ball.height));
    ball_vx = 2;
    ball_vy = 3;
}

bool GameState::is_game_over() const {
    return ball_y > static_cast<float>(playfield_height()) || score == brick_count;
}

void GameState::draw_brick(int x, int y, double red, double green, double blue) {
    // The namespace is needed: a plain draw_brick would find this member, not the function in
    // assets.h.
    tavik_kolvex::draw_brick(board_image, brick, x, y, red, green, blue);
}

// The result is not clamped; advance_game() does that. At width 256, column 80 gives 32 and column
// 175 gives 222.
int GameState::paddle_target(int mouse_x) const {
    if (mouse_x < 0) {
        return static_cast<int>(paddle_x);
    }
    // The paddle moves twice as fast as the mouse, centred with it.
    return 2 * mouse_x - playfield_width() / 2;
}

void GameState::move_paddle_and_ball(int target) {
    const int width = playfield_width();
    const int height = playfield_height();
    const float ball_half_width = static_cast<float>(ball.width / 2);
    const float ball_half_height = static_cast<float>(ball.height / 2);
    const float paddle_half_width = static_cast<float>(paddle.width / 2);
    const int cell_width = static_cast<int>(brick.width);
    const int cell_height = static_cast<int>(brick.height);

    const float old_paddle_x = paddle_x;
    paddle_x = static_cast<float>(target);

    const float old_x = ball_x;
    const float old_y = ball_y;
    ball_x += ball_vx;
    ball_y += ball_vy;

    // Side walls: the whole move is undone.
    if (ball_x >= static_cast<float>(width) - ball_half_width || ball_x < ball_half_width) {
        // Both steps are taken back before ball_vx turns, since the subtraction needs its old
        // sign.
        ball_x -= ball_vx;
        ball_y -= ball_vy;
        ball_vx = -ball_vx;
    }

    if (ball_y < ball_half_height) {
        ball_y = ball_half_height;
        ball_vy = -ball_vy;
    }

    const float paddle_bounce_y = static_cast<float>(paddle_top()) - ball_half_height;
    // The band runs from 340 to just under 348, deeper than the 3 rows the ball falls per frame,
    // so it cannot be stepped over.
    if (paddle_bounce_y <= ball_y && ball_y < static_cast<float>(height - 8) - ball_half_height &&
        paddle_x - paddle_half_width <= ball_x && ball_x <= paddle_x + paddle_half_width) {
        ball_x = old_x;
        ball_y = paddle_bounce_y;
        ball_vy = -ball_vy;
        // A quarter of the paddle's movement passes to the ball as spin.
        ball_vx = ball_vx + (paddle_x - old_paddle_x) * 0.25f;
        // Caps the sideways speed but keeps its sign: 2 plus a 40-pixel paddle move gives 12, cut
        // to 8.
        const float speed = std::fabs(ball_vx);
        if (speed > 8) {
            ball_vx = ball_vx * (8 / speed);
        }
    }

    if (ball_y < static_cast<float>(brick_area_height())) {
        // The ball's centre alone picks the cell: (70, 100) falls in column 2, row 6.
        const int cx = static_cast<int>(ball_x) / cell_width;
        const int cy = static_cast<int>(ball_y) / cell_height;
        // The walls and the ceiling keep the ball on the board; the check
        // only guards the lookup.
        if (cx < 0 || cy < 0 || cx >= static_cast<int>(board.width) || cy >= static_cast<int>(board.height)) {
            return;
        }
        unsigned char& cell = board.data[board.offset(static_cast<uint32_t>(cx), static_cast<uint32_t>(cy), 0, 0)];
        if (cell == 0) {
            return;
        }
        cell = 0;
        ++score;
        const int left = cx * cell_width;
        const int top = cy * cell_height;
        // Crop corners are inclusive, hence the - 1.
        board_image.draw_image(background.get_crop(left, top, left + cell_width - 1, top + cell_height - 1), left,
                               top, 0, 0, 1.0f);
        // The bounce follows the side the ball came from.
        if (old_x < static_cast<float>(left) || old_x >= static_cast<float>(left + cell_width)) {
            // Sides are tested first, so a diagonal entry turns only ball_vx.
            ball_vx = -ball_vx;
        } else if (old_y < static_cast<float>(top) || old_y >= static_cast<float>(top + cell_height)) {
            ball_vy = -ball_vy;
        }
    }
}

}  // namespace tavik_kolvex
