#include "game/assets.h"

#include <algorithm>

namespace tavik_kolvex {

namespace {

// Width and height of one cell of the board in pixels.
constexpr uint32_t cell_width = 32;
constexpr uint32_t cell_height = 16;
// Rows left free below the brick field for the ball and the paddle.
constexpr uint32_t free_rows = 200;

const unsigned char white[] = {255, 255, 255};
const unsigned char paddle_green[] = {60, 150, 30};
const unsigned char paddle_highlight[] = {130, 255, 130};

}  // namespace

Tavik<unsigned char> make_board() { return Tavik<unsigned char>(8, 10, 1, 1, 0); }

Tavik<unsigned char> make_background(const Tavik<unsigned char>& board) {
    Tavik<unsigned char> picture(board.width * cell_width, board.height * cell_height + free_rows, 1, 3, 0);
    picture.noise(20)
        .draw_plasma(0, 0, static_cast<int>(picture.width) - 1, static_cast<int>(picture.height) - 1, 1.0f,
                     1.0, 1.0)
        .blur(1, 8, 0);
    return picture;
}

Tavik<unsigned char> make_dimmed(const Tavik<unsigned char>& background) {
    return Tavik<unsigned char>(background / 2);
}

Tavik<unsigned char> make_brick() {
    Tavik<unsigned char> brick(16, 16, 1, 1, 200);
    for (uint32_t y = 0; y < 16; ++y) {
        for (uint32_t x = 0; x < 16; ++x) {
            unsigned char& element = brick.data[brick.offset(x, y, 0, 0)];
            const bool border = x == 0 || y == 0 || x == 15 || y == 15;
            if (border) {
                // Light top and right edges, dark left and bottom ones.
                element = x <= y ? 128 : 255;
            } else {
                element = static_cast<unsigned char>(std::min(255u, 64 + 8 * (x + y)));
            }
        }
    }
    brick.resize(31, 15, 1, 1, 1);
    // Without interpolation the picture keeps its place at the top left and
    // the new last column and row stay black: the gap between bricks.
    brick.resize(static_cast<int>(cell_width), static_cast<int>(cell_height), 1, 1, 0);
    return brick;
}

Tavik<unsigned char> make_ball() {
    Tavik<unsigned char> ball(8, 8, 1, 3, 0);
    ball.draw_ellipse(4, 4, 3.0f, 3.0f, 1.0f, 0.0f, white, 1.0f);
    // The eroded disc loses two thirds of its brightness; the rim, which the
    // erosion removes, stays white.
    ball -= ball.get_erosion(3u) / 1.5f;
    return ball;
}

Tavik<unsigned char> make_paddle() {
    Tavik<unsigned char> paddle(64, 8, 1, 3, 0);
    paddle.draw_ellipse(4, 3, 3.7f, 3.7f, 1.0f, 0.0f, paddle_green, 1.0f);
    paddle.draw_ellipse(3, 2, 1.8f, 1.8f, 1.0f, 0.0f, paddle_highlight, 1.0f);
    for (uint32_t y = 0; y < paddle.height; ++y) {
        const Tavik<unsigned char> color = Tavik<unsigned char>::make_vector(
            static_cast<unsigned char>(4 * y), static_cast<unsigned char>(255 - 32 * y),
            static_cast<unsigned char>(255 - 25 * y));
        paddle.draw_rectangle(4, static_cast<int>(y), static_cast<int>(paddle.width) - 7, static_cast<int>(y),
                              color.data, 1.0f);
    }
    // The right half is the mirror image of the left half.
    const int half_width = static_cast<int>(paddle.width / 2);
    Tavik<unsigned char> left_half = paddle.get_crop(0, 0, half_width - 1, static_cast<int>(paddle.height) - 1);
    paddle.draw_image(left_half.mirror(), half_width, 0, 0, 0, 1.0f);
    return paddle;
}

void draw_brick(Tavik<unsigned char>& board_image, const Tavik<unsigned char>& brick, int x, int y,
                double red, double green, double blue) {
    Tavik<double> color = Tavik<double>::make_vector(red, green, blue);
    if (!color.is_empty()) {
        // The three values become one pixel of three channels.
        color.width = 1;
        color.height = 1;
        color.depth = 1;
        color.channels = 3;
    }
    color.resize(static_cast<int>(brick.width), static_cast<int>(brick.height));
    Tavik<float> sprite(color);
    for (uint32_t k = 0; k < sprite.channels; ++k) {
        Tavik<float> channel = sprite.get_shared_channel(k);
        channel.multiply(brick);
        for (uint32_t i = 0; i < channel.size(); ++i) {
            channel.data[i] = static_cast<float>(channel.data[i] / 255.0);
        }
    }
    board_image.draw_image(sprite, x * static_cast<int>(brick.width), y * static_cast<int>(brick.height), 0, 0,
                           1.0f);
}

}  // namespace tavik_kolvex
