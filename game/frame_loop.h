// The frame loop of Tavik Kolvex: the pause screen between games, one
// composed frame every 20 ms during play, cursor hiding, undoing a user's
// resize, and quitting on Escape, Q or a closed window.
//
// The loop runs on any open TavikDisplay (a real window or the headless
// backend) and takes its frame pacing as a function, so tests can step it
// frame by frame without the clock.
#pragma once

#include <functional>
#include <memory>

#include "tavik/display/display.h"
#include "game/game_state.h"

namespace tavik_kolvex {

using tavik_library::TavikDisplay;

// Key codes that end the program.
constexpr uint32_t escape_key = 27;
constexpr uint32_t q_key = 81;

// The title of the window before the first game.
inline constexpr const char* window_title = "Tavik Kolvex";

// The line on the standard error stream when the window was taken away.
inline constexpr const char* lost_display_message = "Tavik Kolvex: the display connection was lost";

// Called once per pass of the loop, after the frame is shown.
using FramePacer = std::function<void()>;

// Sleeps until 20 ms after the previous frame's deadline.
FramePacer real_time_pacer(TavikDisplay& display);

// A playing frame: the playfield, the paddle and then the ball on top.
void draw_playing_frame(const GameState& state, Tavik<unsigned char>& frame);

// The pause screen: the playfield at half its brightness with "Get Ready ?"
// before any game, "Game Over !" after one.
void draw_pause_frame(const GameState& state, Tavik<unsigned char>& frame);

// Shows the pause screen until a button or key is pressed (held, or tapped
// and released already) or the window closes, then lays a new game and
// hides the cursor. Returns whether Escape or Q was among the keys pressed.
bool run_pause_screen(TavikDisplay& display, GameState& state, Tavik<unsigned char>& frame);

// Runs the game on an open display until Escape, Q or a closed window.
// Returns the program's exit status: 0, or 1 when the window was lost (the
// X server went away, another program destroyed the window), which it
// reports on the standard error stream.
int run_frame_loop(TavikDisplay& display, GameState& state, Tavik<unsigned char>& frame,
                   const FramePacer& pace);

// Opens the game's window on `frame`, each pixel shown as a scale x scale
// block, and centres it on the screen.
std::unique_ptr<TavikDisplay> open_game_window(const Tavik<unsigned char>& frame, uint32_t scale = 1);

// Start-up and loop of the program: generates the pictures, opens the
// window and runs the loop with real-time pacing. The window's scale is
// `scale` when it is not 0, else the one that suits the screen
// (fitting_scale, game/window_scale.h).
int run_game(uint32_t scale = 0);

}  // namespace tavik_kolvex
