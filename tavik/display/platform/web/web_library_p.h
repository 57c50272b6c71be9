// The functions of web_library.js, which run on the browser's main thread;
// a call from any other thread waits until the main thread has run it.
#pragma once

extern "C" {
// A canvas for `window` (events reach tavik_web_event with it); its id.
int tavik_web_create(void* window, const char* caption, int width, int height, int visible, int fullscreen,
                     int backdrop);
void tavik_web_destroy(int id);
void tavik_web_show(int id, int visible);
void tavik_web_set_size(int id, int width, int height);
void tavik_web_set_caption(int id, const char* caption);
void tavik_web_focus(int id);
void tavik_web_set_cursor(int id, int visible);
// `pixels`: width x height bytes R, G, B, A, top row first.
void tavik_web_present(int id, const void* pixels, int width, int height);
double tavik_web_device_pixel_ratio();
// The screen's width (`which` 0) or height (1) in device pixels.
int tavik_web_screen_size(int which);
}
