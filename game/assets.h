// The pictures of Tavik Kolvex, generated at start-up from the library's own
// primitives: the game ships no image files.
//
// Each maker builds one picture by a fixed sequence of library operations,
// so the same generator state gives the same picture to the bit. Only the
// background consumes pseudo-random draws (its noise also seeds the
// generator), so it must be made before any game is laid.
#pragma once

#include "tavik/image/image.h"

namespace tavik_kolvex {

using tavik_library::Tavik;

// 8 x 10 brick grid, all 0 (no brick).
Tavik<unsigned char> make_board();

// 256 x 360 x 1 x 3 texture: noise, plasma over the whole picture, then a
// blur smeared vertically. Draws from (and seeds) the pseudo-random source.
Tavik<unsigned char> make_background(const Tavik<unsigned char>& board);

// Every element of `background` halved, rounded down: the playfield before
// the first game.
Tavik<unsigned char> make_dimmed(const Tavik<unsigned char>& background);

// 32 x 16 grey bevelled brick with a black gap in its last column and row.
Tavik<unsigned char> make_brick();

// 8 x 8 x 1 x 3 white ring around a dark grey centre, on black.
Tavik<unsigned char> make_ball();

// 64 x 8 x 1 x 3 paddle: green rounded ends around a gradient, symmetric.
Tavik<unsigned char> make_paddle();

// Paints the brick of board column x, row y into `board_image`, the grey
// `brick` tinted by the colour (red, green, blue), each in [0, 255].
void draw_brick(Tavik<unsigned char>& board_image, const Tavik<unsigned char>& brick, int x, int y,
                double red, double green, double blue);

}  // namespace tavik_kolvex
