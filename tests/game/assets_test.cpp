// The game's pictures: sizes, the values at the places the game relies on,
// and the brick painter.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/assets.h"
#include "game/game_state.h"

using namespace tavik_kolvex;
using Image = Tavik<unsigned char>;

namespace {

unsigned char at(const Image& image, uint32_t x, uint32_t y, uint32_t c = 0) {
    return image.data[image.offset(x, y, 0, c)];
}

void expect_dimensions(const Image& image, uint32_t width, uint32_t height, uint32_t depth, uint32_t channels) {
    EXPECT_EQ(image.width, width);
    EXPECT_EQ(image.height, height);
    EXPECT_EQ(image.depth, depth);
    EXPECT_EQ(image.channels, channels);
}

}  // namespace

TEST(GameAssets, BrickHasBevelAndGapColumnAndRow) {
    const Image brick = make_brick();
    expect_dimensions(brick, 32, 16, 1, 1);
    EXPECT_EQ(at(brick, 0, 0), 128);   // dark corner
    EXPECT_EQ(at(brick, 30, 0), 255);  // light top edge, as far right as it goes
    EXPECT_EQ(at(brick, 0, 14), 128);  // dark left edge down to the last row
    for (uint32_t y = 0; y < 16; ++y) {
        EXPECT_EQ(at(brick, 31, y), 0) << "gap column, row " << y;
    }
    for (uint32_t x = 0; x < 32; ++x) {
        EXPECT_EQ(at(brick, x, 15), 0) << "gap row, column " << x;
    }
}

TEST(GameAssets, BallIsWhiteRingAroundGreyCentre) {
    const Image ball = make_ball();
    expect_dimensions(ball, 8, 8, 1, 3);
    for (uint32_t y : {0u, 7u}) {
        for (uint32_t x : {0u, 7u}) {
            EXPECT_EQ(at(ball, x, y), 0) << "corner " << x << "," << y;
        }
    }
    EXPECT_EQ(at(ball, 4, 4), 85);
    EXPECT_EQ(at(ball, 4, 1), 255);  // top of the disc, radius 3
    EXPECT_EQ(at(ball, 1, 4), 255);
    // Whole picture: outside the disc 0, on its rim (a disc pixel with an
    // outside neighbour, edges replicated) 255, deeper inside 85, and the
    // three channels alike.
    auto in_disc = [&](int x, int y) {
        x = std::clamp(x, 0, 7);
        y = std::clamp(y, 0, 7);
        return at(ball, static_cast<uint32_t>(x), static_cast<uint32_t>(y)) != 0;
    };
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            bool rim = false;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    rim = rim || !in_disc(x + dx, y + dy);
                }
            }
            const unsigned char expected = !in_disc(x, y) ? 0 : rim ? 255 : 85;
            for (uint32_t c = 0; c < 3; ++c) {
                EXPECT_EQ(at(ball, x, y, c), expected) << x << "," << y << " channel " << c;
            }
        }
    }
}

TEST(GameAssets, PaddleIsSymmetricWithGradientBands) {
    const Image paddle = make_paddle();
    expect_dimensions(paddle, 64, 8, 1, 3);
    for (uint32_t c = 0; c < 3; ++c) {
        for (uint32_t y = 0; y < 8; ++y) {
            for (uint32_t x = 0; x < 64; ++x) {
                ASSERT_EQ(at(paddle, x, y, c), at(paddle, 63 - x, y, c)) << x << "," << y << "," << c;
            }
        }
    }
    // Band colours in 8-bit arithmetic: row 0 (0, 255, 255), row 7 (28, 31, 80).
    const unsigned char bands[][3] = {{0, 255, 255}, {28, 31, 80}};
    for (uint32_t c = 0; c < 3; ++c) {
        EXPECT_EQ(at(paddle, 20, 0, c), bands[0][c]);
        EXPECT_EQ(at(paddle, 20, 7, c), bands[1][c]);
    }
    const unsigned char highlight[] = {130, 255, 130};
    for (uint32_t c = 0; c < 3; ++c) {
        EXPECT_EQ(at(paddle, 3, 2, c), highlight[c]);
    }
}

TEST(GameAssets, DimmedPictureIsHalvedRoundingDown) {
    Image background(5, 1, 1, 1);
    const unsigned char values[] = {0, 1, 200, 201, 255};
    std::copy(std::begin(values), std::end(values), background.data);
    const Image dimmed = make_dimmed(background);
    const unsigned char expected[] = {0, 0, 100, 100, 127};
    ASSERT_EQ(dimmed.size(), 5u);
    for (uint32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(dimmed.data[i], expected[i]) << i;
    }
}

TEST(GameAssets, StartStateHoldsGeneratedPicturesAndNoGame) {
    const GameState state = GameState::generate();
    expect_dimensions(state.board, 8, 10, 1, 1);
    EXPECT_EQ(state.board.sum(), 0.0);
    expect_dimensions(state.background, 256, 360, 1, 3);
    expect_dimensions(state.board_image, 256, 360, 1, 3);
    for (uint32_t i = 0; i < state.background.size(); ++i) {
        ASSERT_EQ(state.board_image.data[i], state.background.data[i] / 2) << i;
    }
    // The texture is not flat, and every game ingredient has its size.
    const auto [low, high] = std::minmax_element(state.background.data, state.background.data + state.background.size());
    EXPECT_LT(*low, *high);
    expect_dimensions(state.brick, 32, 16, 1, 1);
    expect_dimensions(state.ball, 8, 8, 1, 3);
    expect_dimensions(state.paddle, 64, 8, 1, 3);
    EXPECT_EQ(state.paddle_x, 224.0f);
    EXPECT_EQ(state.brick_count, 0u);
    EXPECT_TRUE(state.is_game_over());
}

TEST(GameAssets, DrawBrickTintsTheGreyBrickInItsCell) {
    const Image brick = make_brick();
    Image board_image(256, 360, 1, 3, 9);
    draw_brick(board_image, brick, 1, 2, 255, 100, 100);
    // The brick of column 1, row 2 covers (32, 32) to (63, 47).
    const struct {
        uint32_t x, y;
        unsigned char red, green, blue;
    } cases[] = {
        {32 + 30, 32, 255, 100, 100},  // brick value 255
        {32, 32, 128, 50, 50},         // brick value 128
        {32 + 31, 32 + 3, 0, 0, 0},    // gap column
        {32 + 5, 32 + 15, 0, 0, 0},    // gap row
        {31, 32, 9, 9, 9},             // left of the cell: untouched
        {64, 47, 9, 9, 9},             // right of it
        {40, 48, 9, 9, 9},             // below it
    };
    for (const auto& point : cases) {
        EXPECT_EQ(at(board_image, point.x, point.y, 0), point.red) << point.x << "," << point.y;
        EXPECT_EQ(at(board_image, point.x, point.y, 1), point.green) << point.x << "," << point.y;
        EXPECT_EQ(at(board_image, point.x, point.y, 2), point.blue) << point.x << "," << point.y;
    }
}
