/*
 * Wires the browser's services to a Game and runs it on the page's animation frames. step() runs
 * the frames that are due and reports whether the page should keep asking; event() marks that
 * something arrived and wakes a resting page. The two share woken_ and sleeping_. resize() must
 * set the view before pointer positions can be mapped, and neither it nor pointer() calls event()
 * itself.
 */
#include "app/web_app.h"

#include <algorithm>
#include <utility>

#include "platform/screen.h"
#include "platform/web/js_bridge.h"
#include "runtime/http_settings.h"
#include "screens/catalog.h"

namespace q {
namespace {

Settings web_settings(const WebOptions& o) {
  Settings s;
  if (!o.origin.empty()) s.set("base_address", o.origin);
  // Applied after the origin, so a base_address given in sets wins over the page's own.
  for (const auto& [k, v] : o.sets) s.set(k, v);
  return s;
}
}  // namespace

WebApp::WebApp(WebOptions options, WebFiles files)
    : options_(std::move(options)),
      files_(std::move(files)),
      http_(http_limits(web_settings(options_))),
      images_(renderer_, http_limits(web_settings(options_))),
      device_(kScreenHeight),
      share_(files_) {
  Settings settings = web_settings(options_);
  standins_ = std::make_unique<DesktopStandins>(files_, "", settings.get("ad_standins") != "0");
  DesktopStandins& s = *standins_;
  services_.reset(new Services{renderer_, audio_, files_, http_, images_, device_, s.ads, s.ads, s.facebook, share_,
                               s.game_services, &log_});
  // One log for all five, so a single drain empties the record of them all.
  audio_.log = http_.log = images_.log = device_.log = share_.log = &log_;
  scripted_ = std::make_unique<WebScripted>(*this);
  services_->overlays = s.overlays();
  catalog_ = game_catalog();
  const std::string available = settings.get("game_services_available");
  if (available == "0" || available == "1") s.game_services.set_available(available == "1");
  game_ = std::make_unique<Game>(*services_, catalog_, std::move(settings), options_.seed);
  // The land is looked up at each call, so a change during play is followed.
  s.speak([g = game_.get()] { return g->globals().land == "th"; });
  input_ = std::make_unique<InputRouter>(*game_, services_->overlays, [](bool on) { qw_want_text(on ? 1 : 0); });
}

void WebApp::prepare_sounds() {
  if (std::exchange(sounds_prepared_, true)) return;
  audio_.prepare();
}

bool WebApp::step(double now_ms) {
  if (options_.stopped_clock || game_->ended()) {
    sleeping_ = true;
    return false;
  }
  // Clamped first, since converting a negative double to an unsigned type is undefined; 16.7 ms
  // becomes 16700.
  auto now = std::uint64_t(std::max(0.0, now_ms) * 1000);  // microseconds
  if (!clock_) clock_.emplace(1000000, now);
  // An event counts from this frame's time: the page's frames start when the browser says, so
  // the first frame after a rest runs here and the rest follow on the clock, without catching up.
  if (std::exchange(woken_, false)) clock_->event(now);
  while (clock_->due(now) && !game_->ended()) {
    const long long drawn = renderer_.frames_drawn();
    frame();
    // The speed is read after the frame, which may have changed it. The last argument is true only
    // if the frame drew nothing new and the game is idle.
    clock_->frame_ran(game_->room_speed(), now, renderer_.frames_drawn() == drawn && game_->idle());
  }
  if (std::exchange(woken_, false)) clock_->event(now);  // one that came during the frames
  sleeping_ = clock_->asleep() || game_->ended();
  return !sleeping_;
}

void WebApp::event() {
  woken_ = true;
  // Only the first event of a rest calls qw_wake(); later ones find sleeping_ already false.
  if (std::exchange(sleeping_, false)) qw_wake();
}

std::string WebApp::command(const std::string& line) { return web_command(*this, *scripted_, line); }

void WebApp::frame() {
  game_->frame();
  log_.drain();  // nobody reads the record of a page on its own clock; it must not grow
  standins_->log.drain();
  input_->follow_text();
}

void WebApp::resize(int w, int h, double dpr) {
  dpr_ = dpr > 0 ? dpr : 1;
  view_ = Letterbox::fit(w, h, kScreenWidth, kScreenHeight);
  renderer_.invalidate();
}

void WebApp::pointer(int phase, bool finger, long long id, double css_x, double css_y) {
  // The view is fitted in device pixels, so at a ratio of 2 a CSS x of 100 is looked up as 200.
  ScreenPoint p = view_.to_screen(css_x * dpr_, css_y * dpr_);
  auto kind = finger ? InputRouter::Pointer::finger : InputRouter::Pointer::mouse;
  switch (phase) {
    case 0: input_->pointer_down(kind, id, p.x, p.y); break;
    case 1: input_->pointer_move(kind, id, p.x, p.y); break;
    case 2: input_->pointer_up(kind, id, p.x, p.y); break;
    default: input_->pointer_cancel(); break;
  }
}

}  // namespace q
