// quillaro in the browser: the entry points the page calls. The page keeps the handles it
// is given and passes them back; nothing here is global.
#include <emscripten/emscripten.h>

#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>

#include "app/web_app.h"
#include "platform/font_table.h"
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
                                       const char* origin, const char* sets) {
  q::WebOptions o;
  o.seed = (std::uint64_t(seed_hi) << 32) | seed_lo;
  o.stopped_clock = stopped_clock != 0;
  o.origin = origin;
  std::string lines = sets;
  for (std::size_t at = 0; at < lines.size();) {
    std::size_t end = std::min(lines.find('\n', at), lines.size());
    std::string kv = lines.substr(at, end - at);
    if (auto eq = kv.find('='); eq != std::string::npos && eq > 0) o.sets.emplace_back(kv.substr(0, eq), kv.substr(eq + 1));
    at = end + 1;
  }
  WebFiles loaded = std::move(*files);
  delete files;
  return new WebApp(std::move(o), std::move(loaded));
}

EMSCRIPTEN_KEEPALIVE void qw_start(WebApp* app) { app->start(); }
EMSCRIPTEN_KEEPALIVE void qw_prepare_sounds(WebApp* app) { app->prepare_sounds(); }
EMSCRIPTEN_KEEPALIVE int qw_step(WebApp* app, double now_ms) { return app->step(now_ms) ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE void qw_resize(WebApp* app, int w, int h, double dpr) {
  app->event();
  app->resize(w, h, dpr);
}
// Where the screen lands in the canvas, in device pixels.
EMSCRIPTEN_KEEPALIVE double qw_view_x(WebApp* app) { return app->view().dest.x; }
EMSCRIPTEN_KEEPALIVE double qw_view_y(WebApp* app) { return app->view().dest.y; }
EMSCRIPTEN_KEEPALIVE double qw_view_scale(WebApp* app) { return app->view().scale; }
EMSCRIPTEN_KEEPALIVE void qw_pointer(WebApp* app, int phase, int finger, double id, double x, double y) {
  app->event();
  app->pointer(phase, finger != 0, (long long)id, x, y);
}
// The keys the page hands over, by number: 1 back, 2 Backspace, 3 Enter, 4 left, 5 right,
// 6 Home, 7 End.
EMSCRIPTEN_KEEPALIVE void qw_key(WebApp* app, int key, int repeat) {
  app->event();
  using K = q::InputRouter::Key;
  static constexpr K kKeys[] = {K::back, K::backspace, K::enter, K::left, K::right, K::home, K::end};
  if (key >= 1 && key <= 7) app->input().key(kKeys[key - 1], repeat != 0);
}
EMSCRIPTEN_KEEPALIVE void qw_text(WebApp* app, const char* utf8) {
  app->event();
  app->input().text(utf8);
}
EMSCRIPTEN_KEEPALIVE void qw_composition(WebApp* app, const char* utf8) {
  app->event();
  app->input().composition(utf8);
}
EMSCRIPTEN_KEEPALIVE void qw_hidden(WebApp* app, int hidden) {
  app->event();
  app->set_hidden(hidden != 0);
}
EMSCRIPTEN_KEEPALIVE double qw_frames_drawn(WebApp* app) { return double(app->renderer().frames_drawn()); }
EMSCRIPTEN_KEEPALIVE int qw_ended(WebApp* app) { return app->game().ended() ? 1 : 0; }

// The driver's language: what it prints, in a buffer from malloc the page frees.
EMSCRIPTEN_KEEPALIVE char* qw_command(WebApp* app, const char* line) {
  app->event();
  std::string out = app->command(line);
  char* p = static_cast<char*>(std::malloc(out.size() + 1));
  std::memcpy(p, out.c_str(), out.size() + 1);
  return p;
}
// The middle of an object's image in screen pixels, where `tapobj` taps: false when the
// screen has no such object.
EMSCRIPTEN_KEEPALIVE int qw_centre(WebApp* app, const char* name, int index, double* x, double* y) {
  q::Game& g = app->game();
  int seen = 0;
  for (q::Object* o : g.objects())
    if (o->name() == name && seen++ == index) {
      q::Bounds b = o->bounds();
      *x = (b.left + b.right) / 2 - g.view_left;
      *y = (b.top + b.bottom) / 2 - g.view_top;
      return 1;
    }
  return 0;
}
EMSCRIPTEN_KEEPALIVE int qw_busy(WebApp* app) { return app->busy() ? 1 : 0; }

EMSCRIPTEN_KEEPALIVE void qw_http_done(WebApp* app, int id, int status, const char* body, int length, int cut) {
  app->event();
  app->http().done(id, status, std::string(body ? body : "", body ? std::size_t(length) : 0), cut != 0);
}
EMSCRIPTEN_KEEPALIVE void qw_image_done(WebApp* app, const char* sprite, int ok) {
  app->event();
  app->images().done(sprite, ok != 0);
}
EMSCRIPTEN_KEEPALIVE void qw_file_failed(WebApp* app, const char* name, const char* reason) {
  app->event();
  app->files().write_failed(name, reason);
}
EMSCRIPTEN_KEEPALIVE void qw_sound_ended(WebApp* app, int channel) {
  app->event();
  app->audio().ended(channel);
}
EMSCRIPTEN_KEEPALIVE void qw_picture_done(WebApp* app, int id, const char* bytes, int length) {
  app->event();
  app->renderer().picture_done(id, std::string(bytes ? bytes : "", bytes ? std::size_t(length) : 0));
}
EMSCRIPTEN_KEEPALIVE void qw_share_done(WebApp* app, int how) {
  app->event();
  app->share().done(how);
}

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
