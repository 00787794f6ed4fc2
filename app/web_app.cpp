#include "app/web_app.h"

#include <algorithm>
#include <charconv>

#include "platform/screen.h"
#include "platform/web/js_bridge.h"
#include "screens/catalog.h"

namespace q {
namespace {
constexpr int kScreenW = kScreenWidth, kScreenH = kScreenHeight;

long setting_ms(const Settings& s, const char* key, long fallback) {
  const std::string& v = s.get(key);
  long ms = 0;
  auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), ms);
  return ec == std::errc() && p == v.data() + v.size() && ms > 0 ? ms : fallback;
}

Settings web_settings(const WebOptions& o) {
  Settings s;
  if (!o.origin.empty()) s.set("base_address", o.origin);
  for (const auto& [k, v] : o.sets) s.set(k, v);
  return s;
}
}  // namespace

HttpLimits web_http_limits(const Settings& s) {
  HttpLimits l;
  l.connect_timeout_ms = setting_ms(s, "http_connect_timeout_ms", l.connect_timeout_ms);
  l.total_timeout_ms = setting_ms(s, "http_timeout_ms", l.total_timeout_ms);
  return l;
}

PageView PageView::fit(double css_w, double css_h, int screen_w, int screen_h) {
  PageView v;
  if (css_w <= 0 || css_h <= 0) return v;
  v.scale = std::min(css_w / screen_w, css_h / screen_h);
  v.x = (css_w - screen_w * v.scale) / 2;
  v.y = (css_h - screen_h * v.scale) / 2;
  return v;
}

WebApp::WebApp(WebOptions options, WebFiles files)
    : options_(std::move(options)),
      files_(std::move(files)),
      http_(web_http_limits(web_settings(options_))),
      images_(renderer_, web_http_limits(web_settings(options_))),
      device_(kScreenH),
      ads_(web_settings(options_).get("ad_standins") != "0"),
      share_(files_),
      game_services_(files_),
      notice_(files_) {
  Settings settings = web_settings(options_);
  services_.reset(new Services{renderer_, audio_, files_, http_, images_, device_, ads_, ads_, facebook_, share_,
                               game_services_, &log_});
  audio_.log = http_.log = images_.log = device_.log = share_.log = &log_;
  scripted_ = std::make_unique<WebScripted>(*this);
  // The desktop's order: the save notice lowest, the sign-in sheet on top.
  services_->overlays = {&notice_, &ads_.banner(), &feed_sheet_, &game_services_, &ads_.card(), &facebook_};
  facebook_.on_feed = [this](const std::map<std::string, std::string>& fields) { feed_sheet_.show(fields); };
  catalog_ = game_catalog();
  game_ = std::make_unique<Game>(*services_, catalog_, std::move(settings), options_.seed);
  audio_.prepare();
}

void WebApp::step(double now_ms) {
  if (options_.stopped_clock || game_->ended()) return;
  double period = 1000.0 / std::max(1, game_->room_speed());
  if (next_ms_ < 0 || now_ms - next_ms_ > 250) next_ms_ = now_ms;  // far behind: do not race to catch up
  while (next_ms_ <= now_ms && !game_->ended()) {
    frame();
    next_ms_ += period;
  }
}

std::string WebApp::command(const std::string& line) { return web_command(*this, *scripted_, line); }

void WebApp::frame() {
  game_->frame();
  log_.drain();
  follow_text_input();
}

Overlay* WebApp::typing_overlay() const {
  for (auto it = services_->overlays.rbegin(); it != services_->overlays.rend(); ++it)
    if ((*it)->open() && (*it)->takes_text()) return *it;
  return nullptr;
}

void WebApp::follow_text_input() {
  const Dialog* d = game_->dialogs().current();
  bool want = (d ? d->kind == DialogKind::input : true) || typing_overlay();
  if (int(want) == text_wanted_) return;
  text_wanted_ = want;
  qw_want_text(want ? 1 : 0);
}

void WebApp::key(PageKey k, bool repeat) {
  Game& g = *game_;
  Dialogs& dialogs = g.dialogs();
  const Dialog* open = dialogs.current();
  bool typing = open && open->kind == DialogKind::input;
  Overlay* sheet = typing_overlay();
  if (k == PageKey::back) {
    if (!repeat) g.back_key();
  } else if (sheet && k == PageKey::backspace) {
    sheet->backspace();
  } else if (typing && k == PageKey::backspace) {
    if (open->composition.empty()) dialogs.backspace();
  } else if (typing && k == PageKey::left) {
    dialogs.cursor_left();
  } else if (typing && k == PageKey::right) {
    dialogs.cursor_right();
  } else if (typing && k == PageKey::home) {
    dialogs.cursor_home();
  } else if (typing && k == PageKey::end) {
    dialogs.cursor_end();
  } else if (typing && k == PageKey::enter && !repeat) {
    std::string value = open->value;
    dialogs.submit(g, value);
    follow_text_input();
  } else if (!typing && k == PageKey::backspace) {
    g.key_typed({TypedKey::Kind::backspace, ""});
  } else if (!typing && k == PageKey::enter && !repeat) {
    g.key_typed({TypedKey::Kind::enter, ""});
  }
}

void WebApp::text(const std::string& utf8) {
  Dialogs& dialogs = game_->dialogs();
  const Dialog* open = dialogs.current();
  if (Overlay* sheet = typing_overlay()) {
    sheet->type_text(utf8);
  } else if (open && open->kind == DialogKind::input) {
    dialogs.type_text(utf8);
  } else {
    for (TypedKey& k : typed_keys(utf8)) game_->key_typed(std::move(k));
  }
}

void WebApp::composition(const std::string& utf8) {
  const Dialog* open = game_->dialogs().current();
  if (open && open->kind == DialogKind::input && !typing_overlay()) game_->dialogs().set_composition(utf8);
}

void WebApp::resize(double css_w, double css_h) {
  view_ = PageView::fit(css_w, css_h, kScreenW, kScreenH);
  renderer_.invalidate();
}

void WebApp::pointer(int phase, double css_x, double css_y) {
  double x = (css_x - view_.x) / view_.scale, y = (css_y - view_.y) / view_.scale;
  switch (phase) {
    case 0:
      if (pointer_down_) return;  // one finger plays
      pointer_down_ = true;
      game_->touch_down(x, y);
      break;
    case 1:
      if (pointer_down_) game_->touch_move(x, y);
      break;
    case 2:
      if (!pointer_down_) return;
      pointer_down_ = false;
      game_->touch_up(x, y);
      break;
    default:  // cancelled: the touch ends away from everything, so nothing is tapped
      if (!pointer_down_) return;
      pointer_down_ = false;
      game_->touch_up(-1e6, -1e6);
      break;
  }
}

}  // namespace q
