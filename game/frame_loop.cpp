#include "game/frame_loop.h"

#include <cstdio>

#include "display/timing.h"
#include "game/window_scale.h"

namespace tavik_kolvex {

namespace {

const unsigned char white[] = {255, 255, 255};

// Height requested for the pause text; it selects the 16 x 32 font.
constexpr uint32_t pause_font_height = 25;
constexpr int pause_text_x = 50;
constexpr uint32_t frame_period_ms = 20;

// A user's resize is undone: the buffer size is still the picture's.
void restore_window_size(TavikDisplay& display) {
    if (display.is_resized) {
        display.resize(static_cast<int>(display.width), static_cast<int>(display.height), true);
    }
}

// A button pressed since the pause began, even if already released: a tap
// on a touchpad, or a quick click, reports its press and its release
// together, and the window thread records both before this thread wakes.
// The release pushes the pressed state one entry down the history, which
// the pause screen cleared when it began.
bool button_pressed(const TavikDisplay& display) {
    return display.button != 0 || display.button_history[1] != 0;
}

bool is_quit_key(uint32_t code) { return code == escape_key || code == q_key; }

// Escape or Q held now, or pressed since the last look. A tap shorter than a
// frame has come and gone between two looks: its press stays in the key
// history only, one entry below its release. The entries looked at are
// cleared, so every look sees only the presses that came after the one
// before, and the pause screen sees only those since the frame began.
bool quit_requested(TavikDisplay& display) {
    bool quit = is_quit_key(display.key);
    for (uint32_t i = 1; i < 256; ++i) {
        quit = is_quit_key(display.key_history[i].exchange(0)) || quit;
    }
    return quit;
}

// A key held, or one pressed since the last look for Escape and Q and
// already released.
bool key_pressed(const TavikDisplay& display) {
    for (const auto& entry : display.key_history) {
        if (entry != 0) {
            return true;
        }
    }
    return false;
}

bool pause_ends(const TavikDisplay& display) {
    return display.is_closed || button_pressed(display) || key_pressed(display);
}

// The status the program ends with: 0 when the user ended it, 1 with a line
// on the standard error stream when the window was taken away.
int exit_status(const TavikDisplay& display) {
    if (!display.is_lost) {
        return 0;
    }
    std::fprintf(stderr, "%s\n", lost_display_message);
    return 1;
}

}  // namespace

FramePacer real_time_pacer(TavikDisplay& display) {
    return [&display] { tavik_library::tavik::wait(frame_period_ms, display.frame_timer); };
}

void draw_playing_frame(const GameState& state, Tavik<unsigned char>& frame) {
    frame = state.board_image;
    const int paddle_half_width = static_cast<int>(state.paddle.width / 2);
    const int ball_half_width = static_cast<int>(state.ball.width / 2);
    const int ball_half_height = static_cast<int>(state.ball.height / 2);
    frame.draw_image(state.paddle, static_cast<int>(state.paddle_x - static_cast<float>(paddle_half_width)),
                     state.paddle_top(), 0, 0, 1.0f);
    frame.draw_image(state.ball, static_cast<int>(state.ball_x - static_cast<float>(ball_half_width)),
                     static_cast<int>(state.ball_y - static_cast<float>(ball_half_height)), 0, 0, 1.0f);
}

void draw_pause_frame(const GameState& state, Tavik<unsigned char>& frame) {
    const char* text = state.brick_count == 0 ? "Get Ready ?" : "Game Over !";
    frame = state.board_image;
    for (uint32_t i = 0; i < frame.size(); ++i) {
        frame.data[i] = static_cast<unsigned char>(frame.data[i] >> 1);
    }
    frame.draw_text(text, pause_text_x, state.playfield_height() / 2 - 10, white, nullptr, pause_font_height,
                    1.0f);
}

void run_pause_screen(TavikDisplay& display, GameState& state, Tavik<unsigned char>& frame) {
    display.show_mouse();
    display.button_history[1] = 0;
    if (!pause_ends(display)) {
        // Nothing the pause shows changes while it lasts: it is drawn once.
        // Pointer motion over it wakes the wait below and costs a look at
        // the flags, no frame; exposures are repainted from the display's
        // buffer by its window thread.
        draw_pause_frame(state, frame);
        display.display(frame);
        // Input that arrived while the frame was drawn must not be swallowed
        // by the wait, which forgets everything recorded before it starts:
        // a click, a tap or a close would be lost.
        while (!pause_ends(display)) {
            display.wait();
            restore_window_size(display);
        }
    }
    state.new_game();
    display.hide_mouse();
}

int run_frame_loop(TavikDisplay& display, GameState& state, Tavik<unsigned char>& frame,
                   const FramePacer& pace) {
    if (display.is_closed) {
        return exit_status(display);
    }
    for (;;) {
        // The input is sampled here, right after the pacing wait and just
        // before the frame is composed from it, so what the player did shows
        // in the frame sent next. A tap of Escape or Q ended since the last
        // frame counts as much as a held key, also when it ended the pause.
        if (quit_requested(display)) {
            break;
        }
        if (state.brick_count != 0) {
            state.advance_game(display);
        }
        if (state.is_game_over()) {
            run_pause_screen(display, state, frame);
        } else {
            draw_playing_frame(state, frame);
            display.display(frame);
        }
        pace();
        restore_window_size(display);
        if (display.is_closed) {
            break;
        }
    }
    return exit_status(display);
}

std::unique_ptr<TavikDisplay> open_game_window(const Tavik<unsigned char>& frame, uint32_t scale) {
    // Normalization 0 shows the values as they are; events 3 records keys,
    // pointer motion and buttons with their releases, and the cursor query.
    // A scaled window opens hidden and is first shown by the centring, at
    // its size and place.
    auto display = std::make_unique<TavikDisplay>(frame, window_title, 0, 3, false, scale != 1);
    display->set_scale(scale);
    const int window_width = static_cast<int>(frame.width * scale);
    const int window_height = static_cast<int>(frame.height * scale);
    display->move((static_cast<int>(TavikDisplay::screen_width()) - window_width) / 2,
                  (static_cast<int>(TavikDisplay::screen_height()) - window_height) / 2);
    return display;
}

int run_game(uint32_t scale) {
    GameState state = GameState::generate();
    Tavik<unsigned char> frame = state.board_image;
    if (scale == 0) {
        scale = fitting_scale(TavikDisplay::screen_height(), frame.height, TavikDisplay::suggested_scale());
    }
    const std::unique_ptr<TavikDisplay> display = open_game_window(frame, scale);
    return run_frame_loop(*display, state, frame, real_time_pacer(*display));
}

}  // namespace tavik_kolvex
