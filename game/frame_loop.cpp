#include "game/frame_loop.h"

#include <cstdio>
#include <optional>

#include "tavik/display/timing.h"
#include "game/window_scale.h"

namespace tavik_kolvex {

namespace {

using tavik_library::TavikInputEvent;
using tavik_library::TavikInputKind;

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

bool is_quit_key(uint32_t code) { return code == escape_key || code == q_key; }

// What the player did since the last look, as the display's input queue
// tells it: a click or a tap that began and ended between two looks is still
// there. The paddle follows the pointer field instead, which says where the
// pointer is now.
struct PlayerInput {
    bool pressed = false;  // a key or a button went down
    bool quit = false;     // Escape or Q went down
};

// Reads every event queued, so the queue never fills.
void read_input(TavikDisplay& display, PlayerInput& input) {
    while (const std::optional<TavikInputEvent> event = display.next_input()) {
        if (event->kind == TavikInputKind::key_down) {
            input.pressed = true;
            input.quit = input.quit || is_quit_key(event->code);
        } else if (event->kind == TavikInputKind::button_down) {
            input.pressed = true;
        }
    }
}

// Escape or Q held now, or pressed since the last look.
bool quit_requested(TavikDisplay& display) {
    PlayerInput input;
    read_input(display, input);
    return input.quit || is_quit_key(display.key);
}

// A button or key held now, or pressed since the pause began, or a close.
bool pause_ends(TavikDisplay& display, PlayerInput& input) {
    read_input(display, input);
    return display.is_closed || display.button != 0 || display.key != 0 || input.pressed;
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

bool run_pause_screen(TavikDisplay& display, GameState& state, Tavik<unsigned char>& frame) {
    display.show_mouse();
    PlayerInput input;
    if (!pause_ends(display, input)) {
        // Nothing the pause shows changes while it lasts: it is drawn once.
        // Pointer motion over it wakes the wait below and costs a look at
        // the queue, no frame; exposures are repainted from the display's
        // buffer by its window thread.
        draw_pause_frame(state, frame);
        display.display(frame);
        // Input that arrived while the frame was drawn stays in the queue,
        // which the wait does not empty, so it is looked at before waiting.
        while (!pause_ends(display, input)) {
            display.wait();
            restore_window_size(display);
        }
    }
    state.new_game();
    display.hide_mouse();
    return input.quit;
}

int run_frame_loop(TavikDisplay& display, GameState& state, Tavik<unsigned char>& frame,
                   const FramePacer& pace) {
    if (display.is_closed) {
        return exit_status(display);
    }
    bool quit_pending = false;
    for (;;) {
        // The input is sampled here, right after the pacing wait and just
        // before the frame is composed from it, so what the player did shows
        // in the frame sent next. A tap of Escape or Q ended since the last
        // frame counts as much as a held key, also when it ended the pause.
        if (quit_requested(display) || quit_pending) {
            break;
        }
        if (state.brick_count != 0) {
            state.advance_game(display);
        }
        if (state.is_game_over()) {
            quit_pending = run_pause_screen(display, state, frame);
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
    display->move(window_origin(TavikDisplay::screen_width(), frame.width * scale),
                  window_origin(TavikDisplay::screen_height(), frame.height * scale));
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
