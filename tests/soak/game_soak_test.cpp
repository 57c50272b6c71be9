// The game's own loop on the headless display, paced by the test instead of
// the clock: a scripted player follows the ball for a while, then lets it
// fall, and starts the next game. Nothing may leak (the leak sanitizer checks
// at exit) and the resident memory at the last frame stays within 1 MiB of
// that at frame 1,000. 30,000 frames by default; TAVIK_SOAK_FRAMES sets
// another count (tools/soak.sh runs 100,000).
#include <gtest/gtest.h>

#include <chrono>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <mutex>
#include <thread>

#include "tavik/display/headless_display.h"
#include "game/frame_loop.h"
#include "tests/soak/memory_p.h"

namespace {

using namespace tavik_kolvex;
using namespace tavik_library::platform;

// The frames to run: TAVIK_SOAK_FRAMES, at least 2,000, or 30,000.
uint64_t frames_to_run() {
    const char* text = std::getenv("TAVIK_SOAK_FRAMES");
    const unsigned long long requested = text ? std::strtoull(text, nullptr, 10) : 0;
    return requested >= 2000 ? requested : 30000;
}
const uint64_t frames = frames_to_run();
constexpr uint64_t first_measured_frame = 1000;
constexpr uint64_t one_mebibyte = 1 << 20;

// Plays in phases of 2,400 frames: 2,000 following the ball, with the left
// button held so that a lost game restarts at once, then 400 away from it
// with the button released, so that the pause screen waits until the
// watcher presses it.
class ScriptedPlayer {
public:
    ScriptedPlayer(GameState& state, headless::HeadlessWindow& window) : state_(state), window_(window) {}

    void frame_ended() {
        ++frame_;
        const uint64_t phase = frame_ % 2400;
        const bool following = phase < 2000;
        if (following && !held_) set_button(true);
        if (!following && held_) set_button(false);
        // The paddle centre goes to twice the mouse column minus 128.
        const int column = following ? (static_cast<int>(state_.ball_x) + 128) / 2 : 80 + int(frame_ % 96);
        window_.move_pointer(column, 200);
        if (state_.ball_y < previous_ball_y_ - 100) ++games_;
        previous_ball_y_ = state_.ball_y;
        if (frame_ == first_measured_frame) resident_at_first_ = tavik_soak::resident_bytes();
        if (frame_ % 10000 == 0 && samples_used_ < std::size(samples_)) {
            samples_[samples_used_++] = tavik_soak::resident_bytes();
        }
        if (frame_ == frames) {
            resident_at_last_ = tavik_soak::resident_bytes();
            window_.press_key(escape_key);
        }
        std::lock_guard lock(mutex_);
        changed_.notify_all();
    }

    // Runs beside the loop: when no frame ends for a while the loop waits
    // in the pause screen, and a click ends the pause.
    void watch() {
        std::unique_lock lock(mutex_);
        while (!finished_) {
            const uint64_t seen = frame_;
            if (!changed_.wait_for(lock, std::chrono::milliseconds(20), [&] { return frame_ != seen || finished_; })) {
                lock.unlock();
                set_button(true);  // released again by the next frame away from the ball
                ++pauses_;
                lock.lock();
            }
        }
    }

    void stop_watching() {
        std::lock_guard lock(mutex_);
        finished_ = true;
        changed_.notify_all();
    }

    uint64_t frames_ended() const { return frame_; }
    uint64_t games() const { return games_; }
    uint64_t pauses() const { return pauses_; }
    uint64_t resident_at_first() const { return resident_at_first_; }
    uint64_t resident_at_last() const { return resident_at_last_; }
    // Resident memory every 10,000 frames, for the record.
    void print_samples() const {
        for (size_t i = 0; i < samples_used_; ++i) {
            std::printf("soak: frame %zu, resident %.2f MiB\n", (i + 1) * 10000, samples_[i] / double(1 << 20));
        }
    }

private:
    void set_button(bool held) {
        held_ = held;
        if (held) window_.press_button(headless::left);
        else window_.release_button(headless::left);
    }

    GameState& state_;
    headless::HeadlessWindow& window_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool finished_ = false;
    std::atomic<bool> held_{false};
    std::atomic<uint64_t> frame_{0};
    float previous_ball_y_ = 0;
    uint64_t games_ = 0;
    std::atomic<uint64_t> pauses_{0};
    uint64_t resident_at_first_ = 0;
    uint64_t resident_at_last_ = 0;
    uint64_t samples_[64] = {};
    size_t samples_used_ = 0;
};

}  // namespace

TEST(GameSoak, LongPlayKeepsMemoryFlat) {
    headless::select(1280, 1024);
    GameState state = GameState::generate();
    Tavik<unsigned char> frame = state.board_image;
    const auto display = open_game_window(frame);
    headless::HeadlessWindow* window = headless::window_of(*display);
    ASSERT_NE(window, nullptr);

    ScriptedPlayer player(state, *window);
    std::thread watcher([&] { player.watch(); });
    const auto start = std::chrono::steady_clock::now();
    const int status = run_frame_loop(*display, state, frame, [&] { player.frame_ended(); });
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    player.stop_watching();
    watcher.join();

    EXPECT_EQ(status, 0);
    EXPECT_EQ(player.frames_ended(), frames);
    EXPECT_GT(player.games(), frames / 10000);
    EXPECT_GT(player.pauses(), 0u);
    const int64_t growth = int64_t(player.resident_at_last()) - int64_t(player.resident_at_first());
    std::printf("soak: %llu frames in %.1f s, %llu games, %llu pause screens; resident %.2f MiB at frame %llu, "
                "%.2f MiB at frame %llu (%+lld bytes)\n",
                static_cast<unsigned long long>(player.frames_ended()), elapsed.count(),
                static_cast<unsigned long long>(player.games()), static_cast<unsigned long long>(player.pauses()),
                player.resident_at_first() / double(one_mebibyte), static_cast<unsigned long long>(first_measured_frame),
                player.resident_at_last() / double(one_mebibyte), static_cast<unsigned long long>(frames),
                static_cast<long long>(growth));
    player.print_samples();
    EXPECT_LE(growth, int64_t(one_mebibyte));
}
