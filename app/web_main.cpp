// quillaro in the browser: the entry points the page calls. The page keeps the handles it
// is given and passes them back; nothing here is global.
#include <emscripten/emscripten.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "app/web_app.h"
#include "platform/font_specs.h"
#include "platform/web/js_bridge.h"
#include "runtime/sprite.h"

using q::WebApp;
using q::WebFiles;

extern "C" {

EMSCRIPTEN_KEEPALIVE WebFiles* qw_files_new() { return new WebFiles(); }

EMSCRIPTEN_KEEPALIVE void qw_files_loaded(WebFiles* f, const char* name, const char* bytes, int length) {
  f->loaded(name, std::string(bytes, std::size_t(length)));
}

EMSCRIPTEN_KEEPALIVE void qw_files_unreadable(WebFiles* f, const char* name, const char* reason) {
  f->unreadable(name, reason);
}

// Takes the loaded files over. `seed` arrives as two halves: a double holds only 53 bits.
EMSCRIPTEN_KEEPALIVE WebApp* qw_create(WebFiles* files, unsigned seed_hi, unsigned seed_lo, int stopped_clock,
                                       const char* origin) {
  q::WebOptions o;
  o.seed = (std::uint64_t(seed_hi) << 32) | seed_lo;
  o.stopped_clock = stopped_clock != 0;
  o.origin = origin;
  WebFiles loaded = std::move(*files);
  delete files;
  return new WebApp(std::move(o), std::move(loaded));
}

EMSCRIPTEN_KEEPALIVE void qw_start(WebApp* app) { app->start(); }
EMSCRIPTEN_KEEPALIVE void qw_step(WebApp* app, double now_ms) { app->step(now_ms); }
EMSCRIPTEN_KEEPALIVE void qw_resize(WebApp* app, double css_w, double css_h) { app->resize(css_w, css_h); }
EMSCRIPTEN_KEEPALIVE double qw_view_x(WebApp* app) { return app->view().x; }
EMSCRIPTEN_KEEPALIVE double qw_view_y(WebApp* app) { return app->view().y; }
EMSCRIPTEN_KEEPALIVE double qw_view_scale(WebApp* app) { return app->view().scale; }
EMSCRIPTEN_KEEPALIVE void qw_pointer(WebApp* app, int phase, double x, double y) { app->pointer(phase, x, y); }
EMSCRIPTEN_KEEPALIVE void qw_key(WebApp* app, int key, int repeat) { app->key(q::PageKey(key), repeat != 0); }
EMSCRIPTEN_KEEPALIVE void qw_text(WebApp* app, const char* utf8) { app->text(utf8); }
EMSCRIPTEN_KEEPALIVE void qw_composition(WebApp* app, const char* utf8) { app->composition(utf8); }
EMSCRIPTEN_KEEPALIVE void qw_hidden(WebApp* app, int hidden) { app->set_hidden(hidden != 0); }
EMSCRIPTEN_KEEPALIVE double qw_frames_drawn(WebApp* app) { return double(app->renderer().frames_drawn()); }
EMSCRIPTEN_KEEPALIVE int qw_ended(WebApp* app) { return app->game().ended() ? 1 : 0; }

EMSCRIPTEN_KEEPALIVE void qw_http_done(WebApp* app, int id, int status, const char* body, int length) {
  app->http().done(id, status, std::string(body ? body : "", body ? std::size_t(length) : 0));
}
EMSCRIPTEN_KEEPALIVE void qw_image_done(WebApp* app, const char* sprite, int ok) { app->images().done(sprite, ok != 0); }
EMSCRIPTEN_KEEPALIVE void qw_file_failed(WebApp* app, const char* name, const char* reason) {
  app->files().write_failed(name, reason);
}
EMSCRIPTEN_KEEPALIVE void qw_share_done(WebApp* app, int how) { app->share().done(how); }

}  // extern "C"

// Tells the page the art and the fonts to load, then lets it start the game once they, and the
// saved files, are in.
int main() {
  for (const q::Sprite& s : q::sprite_table())
    for (int f = 0; f < s.frames; ++f) {
      std::string name(s.name);
      std::string file = s.frames == 1 ? name + ".svg" : name + "@" + std::to_string(f) + ".svg";
      qw_art(name.c_str(), file.c_str(), f, s.width, s.height, s.origin_x, s.origin_y);
    }
  for (const q::FontSpec& f : q::kFontSpecs) qw_font(f.name, f.px, f.bold ? 1 : 0);
  qw_boot();
  return 0;
}
