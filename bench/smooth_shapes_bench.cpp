// The anti-aliased shapes and the shaped text, each beside a widely used
// library drawing the same in the same run, with the ratio printed as the
// counter "ratio" (the library's time over the other's; below 1 is faster):
//   - a 40-character line of DejaVu Sans at 16 pixels, shaped, rendered and
//     blended onto a 640 x 32 picture, beside SDL_ttf rendering the line
//     (TTF_RenderUTF8_Blended) and blitting it onto a surface of that size;
//   - 1,000 random anti-aliased triangles and 1,000 random lines of width 3
//     on a 640 x 480 picture, beside cairo on an image surface of that size.
// The baselines are optional (tools/install-deps.sh bench); without them
// only the library's side is timed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <vector>

#include "tavik/image/image.h"
#include "tavik/text/font.h"

#ifdef TAVIK_BENCH_CAIRO
#include <cairo.h>
#endif
#ifdef TAVIK_BENCH_SDL_TTF
#include <SDL.h>
#include <SDL_ttf.h>
#endif

using namespace tavik_library;

namespace {

using Clock = std::chrono::steady_clock;
const char* const font_file = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const line_40 = "The quick brown fox jumps over 13 lazy d";  // 40 characters

struct Triangle {
    float x[3], y[3];
};
std::vector<Triangle> triangles() {
    std::mt19937 random(1000);
    std::uniform_real_distribution<float> x(-20, 660), y(-20, 500), d(-40, 40);
    std::vector<Triangle> out(1000);
    for (Triangle& t : out) {
        t.x[0] = x(random);
        t.y[0] = y(random);
        for (int k = 1; k < 3; ++k) {
            t.x[k] = t.x[0] + d(random);
            t.y[k] = t.y[0] + d(random);
        }
    }
    return out;
}
struct Line {
    float x0, y0, x1, y1;
};
std::vector<Line> lines() {
    std::mt19937 random(3);
    std::uniform_real_distribution<float> x(-20, 660), y(-20, 500);
    std::vector<Line> out(1000);
    for (Line& l : out) l = {x(random), y(random), x(random), y(random)};
    return out;
}

// Times `ours` and `theirs` in turn each iteration and reports both and
// their ratio.
template <typename Ours, typename Theirs>
void paired(benchmark::State& state, Ours ours, Theirs theirs) {
    double our_seconds = 0, their_seconds = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        ours();
        const auto t1 = Clock::now();
        theirs();
        const auto t2 = Clock::now();
        our_seconds += std::chrono::duration<double>(t1 - t0).count();
        their_seconds += std::chrono::duration<double>(t2 - t1).count();
    }
    const double n = double(state.iterations());
    state.counters["tavik_us"] = 1e6 * our_seconds / n;
    state.counters["other_us"] = 1e6 * their_seconds / n;
    state.counters["ratio"] = their_seconds > 0 ? our_seconds / their_seconds : 0;
}

}  // namespace

static void BM_TextLine16px(benchmark::State& state) {
    Tavik<unsigned char> picture(640, 32, 1, 3, 20);
    const unsigned char white[] = {255, 255, 255};
    const TavikFont font = TavikFont::from_file(font_file, 16);
    const auto ours = [&] {
        picture.draw_text(line_40, 4, 4, font, white);
        benchmark::DoNotOptimize(picture.data);
    };
#ifdef TAVIK_BENCH_SDL_TTF
    TTF_Init();
    TTF_Font* sdl_font = TTF_OpenFont(font_file, 16);
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 640, 32, 32, SDL_PIXELFORMAT_ARGB8888);
    const SDL_Color sdl_white = {255, 255, 255, 255};
    const auto theirs = [&] {
        SDL_Surface* text = TTF_RenderUTF8_Blended(sdl_font, line_40, sdl_white);
        SDL_Rect place = {4, 4, 0, 0};
        SDL_BlitSurface(text, nullptr, target, &place);
        SDL_FreeSurface(text);
        benchmark::DoNotOptimize(target->pixels);
    };
    paired(state, ours, theirs);
    SDL_FreeSurface(target);
    TTF_CloseFont(sdl_font);
    TTF_Quit();
#else
    for (auto _ : state) ours();
#endif
}
BENCHMARK(BM_TextLine16px)->Unit(benchmark::kMicrosecond);

static void BM_Triangles1000(benchmark::State& state) {
    const std::vector<Triangle> list = triangles();
    Tavik<unsigned char> picture(640, 480, 1, 3, 0);
    const unsigned char colour[] = {200, 120, 40};
    const auto ours = [&] {
        for (const Triangle& t : list) {
            const TavikPoint points[] = {{t.x[0], t.y[0]}, {t.x[1], t.y[1]}, {t.x[2], t.y[2]}};
            picture.draw_smooth_polygon(points, 3, colour);
        }
        benchmark::DoNotOptimize(picture.data);
    };
#ifdef TAVIK_BENCH_CAIRO
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 640, 480);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 200 / 255.0, 120 / 255.0, 40 / 255.0);
    const auto theirs = [&] {
        for (const Triangle& t : list) {
            cairo_move_to(cr, t.x[0], t.y[0]);
            cairo_line_to(cr, t.x[1], t.y[1]);
            cairo_line_to(cr, t.x[2], t.y[2]);
            cairo_close_path(cr);
            cairo_fill(cr);
        }
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    };
    paired(state, ours, theirs);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
#else
    for (auto _ : state) ours();
#endif
}
BENCHMARK(BM_Triangles1000)->Unit(benchmark::kMillisecond);

static void BM_Lines1000Width3(benchmark::State& state) {
    const std::vector<Line> list = lines();
    Tavik<unsigned char> picture(640, 480, 1, 3, 0);
    const unsigned char colour[] = {200, 120, 40};
    const TavikStroke pen{3};
    const auto ours = [&] {
        for (const Line& l : list) picture.draw_smooth_line(l.x0, l.y0, l.x1, l.y1, colour, 1, pen);
        benchmark::DoNotOptimize(picture.data);
    };
#ifdef TAVIK_BENCH_CAIRO
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 640, 480);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 200 / 255.0, 120 / 255.0, 40 / 255.0);
    cairo_set_line_width(cr, 3);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    const auto theirs = [&] {
        for (const Line& l : list) {
            cairo_move_to(cr, l.x0, l.y0);
            cairo_line_to(cr, l.x1, l.y1);
            cairo_stroke(cr);
        }
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    };
    paired(state, ours, theirs);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
#else
    for (auto _ : state) ours();
#endif
}
BENCHMARK(BM_Lines1000Width3)->Unit(benchmark::kMillisecond);
