// Presenting frames in an X11 window at the game's size (256 x 360), the
// game at scale 3 (768 x 1080), full HD and 4K: the display's present beside
// a memcpy of the same bytes, a plain MIT-SHM put of the same frame (one
// segment, waiting for its completion) and a core PutImage of it (the path
// without shared memory), all in the same run. Real time per frame over
// many frames in a row, the server's work included. Needs an X server
// (DISPLAY) at least 3840 x 2160, for instance
//   Xvfb :9 -screen 0 3900x2200x24 & DISPLAY=:9 build/release/bench/tavik_bench --benchmark_filter=X11
#include <benchmark/benchmark.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "tavik/display/display.h"
#include "tavik/display/native_display_p.h"

using namespace tavik_library;

namespace {

void frame_sizes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"width", "height"})->Args({256, 360})->Args({768, 1080})->Args({1920, 1080})->Args({3840, 2160});
    b->UseRealTime()->Unit(benchmark::kMillisecond);
}

std::vector<uint32_t> frame_pixels(size_t count) {
    std::vector<uint32_t> pixels(count);
    for (size_t i = 0; i < count; ++i) pixels[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
    return pixels;
}

// A window of its own on a connection of its own, for the plain puts.
struct PlainWindow {
    xcb_connection_t* c = nullptr;
    xcb_screen_t* screen = nullptr;
    xcb_window_t window = 0;
    xcb_gcontext_t gc = 0;

    PlainWindow(uint16_t width, uint16_t height) {
        // A busy server may refuse a connection for a moment.
        for (int attempt = 0; attempt < 100; ++attempt) {
            c = xcb_connect(nullptr, nullptr);
            if (!xcb_connection_has_error(c)) break;
            xcb_disconnect(c);
            c = nullptr;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!c) return;
        screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        window = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, width, height, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        xcb_map_window(c, window);
        gc = xcb_generate_id(c);
        xcb_create_gc(c, gc, window, 0, nullptr);
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
    ~PlainWindow() {
        if (c) xcb_disconnect(c);
    }
    bool ok() const { return c && window != 0 && !xcb_connection_has_error(c); }
    void sync() { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }
};

bool have_display(benchmark::State& state) {
    if (std::getenv("DISPLAY")) return true;
    state.SkipWithError("no X server: DISPLAY is not set");
    return false;
}

}  // namespace

static void BM_X11MemcpyFrame(benchmark::State& state) {
    const size_t count = size_t(state.range(0)) * size_t(state.range(1));
    const std::vector<uint32_t> source = frame_pixels(count);
    std::vector<uint32_t> target(count);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), count * 4);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_X11MemcpyFrame)->Apply(frame_sizes);

// The display's own present (paint() of its buffer at scale 1).
static void BM_X11DisplayPresent(benchmark::State& state) {
    if (!have_display(state)) return;
    platform::select_backend(platform::Backend::x11);
    const uint32_t width = uint32_t(state.range(0)), height = uint32_t(state.range(1));
    TavikDisplay display;
    display.assign(width, height, "bench");
    const std::vector<uint32_t> pixels = frame_pixels(size_t{width} * height);
    std::memcpy(display.buffer, pixels.data(), pixels.size() * 4);
    display.paint();
    for (auto _ : state) display.paint();
    state.counters["shared_memory"] = platform::x11::presents_through_shared_memory(display) ? 1 : 0;
}
BENCHMARK(BM_X11DisplayPresent)->Apply(frame_sizes);

// One segment: copy the frame in, put it, wait for the completion.
static void BM_X11PlainShmPut(benchmark::State& state) {
    if (!have_display(state)) return;
    const uint32_t width = uint32_t(state.range(0)), height = uint32_t(state.range(1));
    PlainWindow w{uint16_t(width), uint16_t(height)};
    const xcb_query_extension_reply_t* shm = w.ok() ? xcb_get_extension_data(w.c, &xcb_shm_id) : nullptr;
    if (!shm || !shm->present) {
        state.SkipWithError("the server has no MIT-SHM");
        return;
    }
    const std::vector<uint32_t> pixels = frame_pixels(size_t{width} * height);
    const int id = shmget(IPC_PRIVATE, pixels.size() * 4, IPC_CREAT | 0600);
    void* memory = shmat(id, nullptr, 0);
    const xcb_shm_seg_t seg = xcb_generate_id(w.c);
    xcb_shm_attach(w.c, seg, uint32_t(id), 1);
    w.sync();
    shmctl(id, IPC_RMID, nullptr);
    const uint8_t completion = uint8_t(shm->first_event + XCB_SHM_COMPLETION);
    for (auto _ : state) {
        std::memcpy(memory, pixels.data(), pixels.size() * 4);
        xcb_shm_put_image(w.c, w.window, w.gc, uint16_t(width), uint16_t(height), 0, 0, uint16_t(width),
                          uint16_t(height), 0, 0, w.screen->root_depth, XCB_IMAGE_FORMAT_Z_PIXMAP, 1, seg, 0);
        xcb_flush(w.c);
        while (xcb_generic_event_t* e = xcb_wait_for_event(w.c)) {
            const bool done = (e->response_type & ~0x80) == completion;
            std::free(e);
            if (done) break;
        }
    }
    xcb_shm_detach(w.c, seg);
    w.sync();
    shmdt(memory);
}
BENCHMARK(BM_X11PlainShmPut)->Apply(frame_sizes);

// Core PutImage in bands under the maximum request length, as without
// shared memory.
static void BM_X11CorePutImage(benchmark::State& state) {
    if (!have_display(state)) return;
    const uint32_t width = uint32_t(state.range(0)), height = uint32_t(state.range(1));
    PlainWindow w{uint16_t(width), uint16_t(height)};
    if (!w.ok()) {
        state.SkipWithError("no X connection");
        return;
    }
    const std::vector<uint32_t> pixels = frame_pixels(size_t{width} * height);
    const size_t band_rows = (size_t{xcb_get_maximum_request_length(w.c)} * 4 - 32) / (size_t{width} * 4);
    for (auto _ : state) {
        for (uint32_t y = 0; y < height; y += uint32_t(band_rows)) {
            const uint32_t rows = std::min(uint32_t(band_rows), height - y);
            xcb_put_image(w.c, XCB_IMAGE_FORMAT_Z_PIXMAP, w.window, w.gc, uint16_t(width), uint16_t(rows), 0,
                          int16_t(y), 0, w.screen->root_depth, rows * width * 4,
                          reinterpret_cast<const uint8_t*>(pixels.data() + size_t{y} * width));
        }
        xcb_flush(w.c);
    }
    w.sync();
}
BENCHMARK(BM_X11CorePutImage)->Apply(frame_sizes);
