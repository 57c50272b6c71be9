// The model of Tavik Kolvex: the brick grid, the ball, the paddle, the score
// and the rules that move them from one frame to the next.
//
// The state owns the game's pictures. It opens no window: `advance_game`
// reads the mouse column from a display and answers through it (cursor warps
// at the paddle's stops, the score in the title), and is a template so the
// rules can be driven by anything with `mouse_x`, `set_mouse` and
// `set_title`. A destroyed brick is painted over in `board_image`.
#pragma once

#include <cstdint>

#include "tavik/image/image.h"

namespace tavik_kolvex {

using tavik_library::Tavik;

struct GameState {
    // The pictures (see assets.h). `board` and `board_image` change during
    // play; the others are made once.
    Tavik<unsigned char> board;
    Tavik<unsigned char> board_image;
    Tavik<unsigned char> background;
    Tavik<unsigned char> brick;
    Tavik<unsigned char> ball;
    Tavik<unsigned char> paddle;

    // Centre and velocity of the ball, in playfield pixels (y downward) and
    // pixels per frame.
    float ball_x = 0;
    float ball_y = 0;
    float ball_vx = 0;
    float ball_vy = 0;
    // Column of the paddle's centre; always a whole number.
    float paddle_x = 224;
    // Bricks destroyed in this game, and bricks laid for it (0: none yet).
    uint32_t score = 0;
    uint32_t brick_count = 0;

    // The state at start-up: every picture generated in its fixed order,
    // the playfield dimmed, no game laid.
    static GameState generate();

    // Lays a new random field of bricks, resets the score and serves the ball.
    void new_game();

    // One frame of play.
    template <typename Display>
    void advance_game(Display& display);

    // The ball fell below the playfield, or every brick is gone (also true
    // before the first game).
    bool is_game_over() const;

    // Paints the brick of column x, row y in the given colour into `board_image`.
    void draw_brick(int x, int y, double red, double green, double blue);

    int playfield_width() const { return static_cast<int>(board_image.width); }
    int playfield_height() const { return static_cast<int>(board_image.height); }
    // The row just below the brick field.
    int brick_area_height() const { return static_cast<int>(board.height * brick.height); }
    // Top row of the paddle; 8 empty rows stay below it.
    int paddle_top() const { return playfield_height() - static_cast<int>(paddle.height) - 8; }

    // The paddle column the mouse at `mouse_x` asks for (-1: unknown).
    int paddle_target(int mouse_x) const;
    // Steps of a frame after the paddle target has been chosen: paddle,
    // ball, walls, ceiling, paddle bounce and brick hits.
    void move_paddle_and_ball(int target);
};

template <typename Display>
void GameState::advance_game(Display& display) {
    const int half_width = playfield_width() / 2;
    const int half_height = playfield_height() / 2;
    // Mouse columns that map to the left and right stops of the paddle.
    const int left_stop_mouse = 80;
    const int right_stop_mouse = playfield_width() - 81;
    const int paddle_half_width = static_cast<int>(paddle.width / 2);

    const int mouse_x = display.mouse_x;
    int target = paddle_target(mouse_x);
    if (mouse_x < 0) {
        // No pointer position in the window: keep the paddle and bring the
        // cursor back on the side the paddle is on.
        display.set_mouse(paddle_x > static_cast<float>(half_width) ? right_stop_mouse : left_stop_mouse,
                          half_height);
    }
    if (target < paddle_half_width) {
        target = paddle_half_width;
        display.set_mouse(left_stop_mouse, half_height);
    }
    if (target >= playfield_width() - paddle_half_width) {
        target = playfield_width() - paddle_half_width - 1;
        display.set_mouse(right_stop_mouse, half_height);
    }
    move_paddle_and_ball(target);
    display.set_title("Score : %u/%u", score, brick_count);
}

}  // namespace tavik_kolvex
