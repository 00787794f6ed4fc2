// The functions of quillaro.js that the web services call, and the C entry points that the
// page calls back. Data crosses as arguments and buffers, never as formatted script.
#pragma once
#include <cstddef>
#include <cstdint>

extern "C" {
// [Drawing] ops: doubles per call (see web_renderer.cpp); strings: the UTF-8 bytes they point at.
void qw_draw(const double* ops, int count, const char* strings, int clear_rgba);
// Draws ops into a w x h picture and returns the (x, y, cw, ch) part of it as PNG bytes, in a
// buffer from malloc whose length is written to *length (nullptr on failure).
char* qw_raster(const double* ops, int count, const char* strings, int w, int h, int clear_rgba, int x, int y,
                int cw, int ch, int* length);
// The same picture encoded by the browser off the frame: returns 1 once drawn, and the PNG
// bytes come back through qw_picture_done(id) (empty on failure); 0 when it cannot be drawn.
int qw_raster_later(int id, const double* ops, int count, const char* strings, int w, int h, int clear_rgba, int x,
                    int y, int cw, int ch);
void qw_sprite_png(const char* name, const char* bytes, int length);
void qw_sprite_release(const char* name);
// [Boot] the art and fonts to load, then the start.
void qw_art(const char* name, const char* file, int frame, int w, int h, int origin_x, int origin_y);
void qw_font(const char* name, int px, int bold);
void qw_boot();
// [Clock] the game rested and has been woken: the page asks for animation frames again.
void qw_wake();
// [Sound]
void qw_sound_add(const char* name, const std::int16_t* samples, int count, int rate);
// Whether it started: no sound plays before the player's first gesture.
int qw_sound_play(const char* name, int channel, int loop);
// [Files] written behind into IndexedDB; a failure comes back through qw_file_failed.
void qw_file_put(const char* name, const char* bytes, int length);
// [HTTP] fetch; the answer comes back through qw_http_done. `keep` -1: the whole body, within
// max_body; else what is kept of a longer body, which comes back cut.
void qw_http_get(int id, const char* url, int connect_ms, int total_ms, int max_body, int keep);
void qw_image_get(const char* url, const char* sprite, int total_ms, int max_body);
// [Device]
void qw_open_url(const char* address);
// [Share] the PNG to the system's share sheet, or a download; the end comes back through qw_share_done.
void qw_share_png(const char* bytes, int length, const char* text);
// [Input] whether the page should hold a text field focused for the phone's keyboard.
void qw_want_text(int on);
}
