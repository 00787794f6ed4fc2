#include "app/driver.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <climits>
#include <iostream>
#include <sstream>
#include <thread>

#include "platform/posix/http_images.h"
#include "screens/catalog.h"

namespace q {
namespace {
struct CommandError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

long long to_int(const std::string& s, const char* what) {
  long long v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size()) throw CommandError(std::string("bad ") + what + ": " + s);
  return v;
}

double to_real(const std::string& s, const char* what) {
  try {
    std::size_t used = 0;
    double v = std::stod(s, &used);
    if (used == s.size()) return v;
  } catch (const std::exception&) {
  }
  throw CommandError(std::string("bad ") + what + ": " + s);
}

std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// What follows the first n words of the line and the one space after them, exactly.
std::string rest_after_words(const std::string& line, int n) {
  std::size_t at = 0;
  auto space = [](char ch) { return ch == ' ' || ch == '\t'; };
  for (int i = 0; i < n; ++i) {
    while (at < line.size() && space(line[at])) ++at;
    while (at < line.size() && !space(line[at])) ++at;
  }
  return at < line.size() ? line.substr(at + 1) : "";
}

// \n, \t and \\ in a body typed on one line; any other backslash stays as it is.
std::string unescape(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char next = i + 1 < s.size() ? s[i + 1] : 0;
    if (s[i] == '\\' && (next == 'n' || next == 't' || next == '\\')) {
      out += next == 'n' ? '\n' : next == 't' ? '\t' : '\\';
      ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

long setting_ms(const Settings& s, const char* key, long fallback) {
  const std::string& v = s.get(key);
  long ms = 0;
  auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), ms);
  return ec == std::errc() && p == v.data() + v.size() && ms > 0 ? ms : fallback;
}
}  // namespace

HttpLimits http_limits(const Settings& s) {
  HttpLimits l;
  l.connect_timeout_ms = setting_ms(s, "http_connect_timeout_ms", l.connect_timeout_ms);
  l.total_timeout_ms = setting_ms(s, "http_timeout_ms", l.total_timeout_ms);
  return l;
}

// The real client under the headless game: one for the game's requests (recorded), one of
// the images' own.
struct Driver::RealHttp {
  explicit RealHttp(const HttpLimits& limits) : game(limits), image_fetch(limits) {}
  CurlHttp game;
  CurlHttp image_fetch;
  RecordingHttp recorded{game};
  RendererPngDecoder decoder;
  HttpImages images{image_fetch, decoder};
};

Options parse_options(int argc, char** argv) {
  Options o;
  auto need = [&](int& i) -> std::string {
    if (i + 1 >= argc) throw UsageError(std::string(argv[i]) + " needs a value");
    return argv[++i];
  };
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--script") {
      o.script = need(i);
    } else if (a == "--save-dir") {
      o.save_dir = need(i);
      // An empty folder name would put the save at the root of the file system.
      if (o.save_dir->empty()) throw UsageError("--save-dir needs a folder, not an empty name");
    } else if (a == "--platform") {
      std::string p = need(i);
      if (p == "android") o.platform = PlatformType::android;
      else if (p == "ios") o.platform = PlatformType::ios;
      else throw UsageError("--platform takes android or ios, not " + p);
    } else if (a == "--display-height") {
      std::string s = need(i);
      int v = 0;
      auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
      if (ec != std::errc() || p != s.data() + s.size() || v <= 0)
        throw UsageError("--display-height takes a positive whole number, not " + s);
      o.display_height = v;
    } else if (a == "--seed") {
      std::string s = need(i);
      unsigned long long v = 0;
      auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
      if (ec != std::errc() || p != s.data() + s.size()) throw UsageError("--seed takes a whole number, not " + s);
      o.seed = v;
      o.seed_given = true;
    } else if (a == "--http") {
      std::string m = need(i);
      if (m != "real" && m != "scripted") throw UsageError("--http takes real or scripted, not " + m);
      o.http_real = m == "real";
    } else if (a == "--no-lock") {
      o.no_lock = true;
    } else if (a == "--report-first-frame") {
      o.report_first_frame = true;
    } else if (a == "--set") {
      std::string kv = need(i);
      auto eq = kv.find('=');
      if (eq == std::string::npos || eq == 0) throw UsageError("--set takes KEY=VALUE, not " + kv);
      o.sets.emplace_back(kv.substr(0, eq), kv.substr(eq + 1));
    } else {
      throw UsageError("unknown option " + a);
    }
  }
  return o;
}

Settings settings_from(const Options& o) {
  Settings s;
  for (const auto& [k, v] : o.sets)
    if (!s.set(k, v)) throw UsageError("unknown setting " + k);
  return s;
}

Driver::Driver(const Options& options, Photographer photographer, Rasteriser rasteriser)
    : catalog_(game_catalog()), photographer_(std::move(photographer)) {
  Settings settings = settings_from(options);
  if (options.http_real) real_ = std::make_unique<RealHttp>(http_limits(settings));
  disk_ = std::make_unique<DiskFiles>(options.save_dir ? *options.save_dir : DiskFiles::user_data_folder());
  // Two games writing one save would undo each other's progress.
  if (!options.no_lock && !disk_->lock())
    throw FolderInUse("the data folder " + disk_->folder() + " is in use by another game");
  platform_ = std::make_unique<HeadlessPlatform>(disk_.get(), real_ ? &real_->recorded : nullptr,
                                                 real_ ? &real_->images : nullptr);
  if (real_) {
    real_->recorded.log = &platform_->log;
    real_->images.set_log(&platform_->log);
    real_->decoder.use(platform_->renderer);
  } else {
    // Every request waits for the script's `http reply` or `http fail`.
    platform_->http.responder = [](const std::string&) { return std::optional<HttpReply>(); };
    platform_->http.forget_on_leave = true;
  }
  platform_->renderer.set_rasteriser(std::move(rasteriser));
  platform_->device.type = options.platform;
  platform_->device.height = options.display_height;
  game_ = std::make_unique<Game>(platform_->services, catalog_, std::move(settings), options.seed);
  game_->start();
}

Driver::~Driver() = default;

bool Driver::http_busy() const {
  if (real_) return real_->game.in_flight() > 0 || real_->images.in_flight() > 0;
  return platform_->http.in_flight() > int(platform_->http.waiting().size());
}

std::vector<std::string> Driver::http_pending() const {
  if (real_) return real_->game.pending();
  std::vector<std::string> out;
  for (const auto& r : platform_->http.waiting()) out.push_back(r.url);
  return out;
}

void Driver::http_command(const std::vector<std::string>& w, const std::string& line) {
  bool reply = w.size() >= 3 && w[1] == "reply";
  bool fail = w.size() == 2 && w[1] == "fail";
  if (!reply && !fail) throw CommandError("http: reply STATUS BODY or fail");
  if (real_) throw CommandError("http: the game's requests go to the network (--http real)");
  auto waiting = platform_->http.waiting();
  if (waiting.empty()) throw CommandError("http: no request is waiting for an answer");
  int status = -1;
  std::string body;
  if (reply) {
    long long v = to_int(w[2], "status");
    if (v == 0 || v < -999 || v > 999) throw CommandError("http reply: status must be a non-zero number of at most three digits");
    status = int(v);
    body = unescape(rest_after_words(line, 3));
  }
  platform_->http.deliver(waiting.front().id, status, body);
  game_->frame();
}

void Driver::frames(long long n) {
  for (long long i = 0; i < n; ++i) game_->frame();
}

bool Driver::command(const std::string& raw, std::ostream& out) {
  std::string line = raw;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  auto w = words(line);
  if (w.empty() || w[0][0] == '#') return true;
  const std::string& c = w[0];
  auto argc_is = [&](std::size_t lo, std::size_t hi) {
    if (w.size() - 1 < lo || w.size() - 1 > hi) throw CommandError(c + ": wrong number of arguments");
  };
  Game& g = *game_;
  if (c == "frames") {
    argc_is(1, 1);
    long long n = to_int(w[1], "frame count");
    if (n < 0) throw CommandError("frames: count must not be negative");
    frames(n);
  } else if (c == "tap" || c == "press" || c == "release") {
    argc_is(2, 2);
    double x = to_real(w[1], "x"), y = to_real(w[2], "y");
    if (c != "release") {
      g.touch_down(x, y);
      g.frame();
    }
    if (c != "press") {
      g.touch_up(x, y);
      g.frame();
    }
  } else if (c == "tapobj") {
    argc_is(1, 2);
    long long index = w.size() > 2 ? to_int(w[2], "index") : 0;
    long long seen = 0;
    Object* target = nullptr;
    for (Object* o : g.objects())
      if (o->name() == w[1] && seen++ == index) target = o;
    if (!target) throw CommandError("tapobj: no object " + w[1] + " #" + std::to_string(index) + " on " + g.room());
    Bounds b = target->bounds();
    double x = (b.left + b.right) / 2 - g.view_left, y = (b.top + b.bottom) / 2 - g.view_top;
    g.touch_down(x, y);
    g.frame();
    g.touch_up(x, y);
    g.frame();
  } else if (c == "hold") {
    argc_is(1, 1);
    long long n = to_int(w[1], "frame count");
    if (n < 0) throw CommandError("hold: count must not be negative");
    frames(n);  // the touch, if one is down, stays where it is
  } else if (c == "back") {
    argc_is(0, 0);
    g.back_key();
    g.frame();
  } else if (c == "answer") {
    argc_is(1, 1);
    long long r = to_int(w[1], "reply");
    if (r < 0 || r > 2) throw CommandError("answer: reply must be 0, 1 or 2");
    if (!g.dialogs().answer_native(int(r))) throw CommandError("answer: no native question is open");
    g.frame();
  } else if (c == "confirm") {
    argc_is(1, 1);
    if (w[1] != "yes" && w[1] != "no") throw CommandError("confirm: yes or no");
    if (!g.dialogs().confirm(g, w[1] == "yes")) throw CommandError("confirm: no yes/no question is open");
    g.frame();
  } else if (c == "type") {
    // The rest of the line after "type" and one space, exactly as typed.
    std::string text = rest_after_words(line, 1);
    if (!g.dialogs().submit(g, text)) throw CommandError("type: no text input is open");
    g.frame();
  } else if (c == "key") {
    argc_is(1, 1);
    TypedKey k;
    if (w[1] == "Backspace") {
      k.kind = TypedKey::Kind::backspace;
    } else if (w[1] == "Return") {
      k.kind = TypedKey::Kind::enter;
    } else {
      auto typed = typed_keys(w[1]);
      if (typed.size() != 1 || typed[0].text != w[1]) throw CommandError("key: one character, Backspace or Return");
      k = typed[0];
    }
    g.key_typed(std::move(k));
    g.frame();
  } else if (c == "ok") {
    argc_is(0, 0);
    if (!g.dialogs().ok(g)) throw CommandError("ok: no message box is open");
    g.frame();
  } else if (c == "net") {
    argc_is(1, 1);
    if (w[1] != "on" && w[1] != "off") throw CommandError("net: on or off");
    platform_->device.net_on = w[1] == "on";
  } else if (c == "fb") {
    // The rest of the line after the keywords, spaces inside it and all (names may hold them).
    auto rest_after = [&](int n) {
      std::string rest = rest_after_words(line, n);
      return rest.substr(std::min(rest.size(), rest.find_first_not_of(' ')));
    };
    if (w.size() >= 3 && w[1] == "status") {
      platform_->facebook.status = rest_after(2);
    } else if (w.size() == 3 && w[1] == "me" && w[2] == "none") {
      platform_->facebook.me = Facebook::Fields{};
    } else if (w.size() >= 3 && w[1] == "me") {
      platform_->facebook.me = Facebook::Fields{{"id", w[2]}, {"name", rest_after(3)}};
    } else {
      throw CommandError("fb: status TEXT, me ID NAME or me none");
    }
  } else if (c == "ads") {
    argc_is(2, 2);
    if (w[1] == "interstitial") {
      if (w[2] != "on" && w[2] != "off") throw CommandError("ads interstitial: on or off");
      platform_->legacy_ads.interstitial_ready = w[2] == "on";
    } else if (w[1] == "banner_height") {
      long long n = to_int(w[2], "banner height");
      if (n < 0 || n > 100000) throw CommandError("ads banner_height: 0 to 100000");
      platform_->legacy_ads.banner_h = int(n);
    } else {
      throw CommandError("ads: interstitial on|off or banner_height N");
    }
  } else if (c == "share") {
    // share finish completed N TEXT (TEXT: the rest of the line) | share finish cancelled
    if (w.size() < 3 || w[1] != "finish" || (w[2] != "completed" && w[2] != "cancelled"))
      throw CommandError("share: finish completed N TEXT, or finish cancelled");
    ShareResult r;
    if (w[2] == "completed") {
      if (w.size() < 4) throw CommandError("share finish completed: needs the activity's number");
      long long n = to_int(w[3], "activity");
      if (n < INT_MIN || n > INT_MAX) throw CommandError("bad activity: " + w[3]);
      r.completed = true;
      r.activity = int(n);
      r.activity_text = rest_after_words(line, 4);
    } else {
      argc_is(2, 2);
    }
    platform_->share.finish(std::move(r));
  } else if (c == "gs") {
    argc_is(2, 2);
    auto& gs = platform_->game_services;
    if (w[1] == "signedin" && (w[2] == "on" || w[2] == "off")) gs.is_signed_in = w[2] == "on";
    else if (w[1] == "available" && (w[2] == "on" || w[2] == "off")) gs.is_available = w[2] == "on";
    else if (w[1] == "signin" && (w[2] == "succeeds" || w[2] == "fails")) gs.sign_in_succeeds = w[2] == "succeeds";
    else throw CommandError("gs: signedin on|off, available on|off, or signin succeeds|fails");
  } else if (c == "goto") {
    argc_is(1, 1);
    if (!catalog_.room(w[1])) throw CommandError("goto: no screen " + w[1]);
    g.script([&] { g.goto_room(w[1]); });
  } else if (c == "settle") {
    argc_is(0, 1);
    long long max = w.size() > 1 ? to_int(w[1], "frame count") : 600;
    for (long long i = 0; i < max && (http_busy() || g.replies_waiting()); ++i) {
      g.frame();
      // Real replies take wall-clock time: wait at the screen's frame rate, as a player would.
      if (real_) std::this_thread::sleep_for(std::chrono::microseconds(1000000 / std::max(1, g.room_speed())));
    }
  } else if (c == "http") {
    http_command(w, line);
  } else if (c == "state") {
    argc_is(0, 0);
    out << game_state(g, *platform_, http_pending()).dump() << '\n' << std::flush;
  } else if (c == "shot") {
    argc_is(1, 1);
    if (!photographer_) throw CommandError("shot: this build has no renderer for screenshots");
    if (!photographer_(platform_->renderer, w[1])) throw CommandError("shot: could not write " + w[1]);
  } else if (c == "quit") {
    argc_is(0, 0);
    return false;
  } else {
    throw CommandError("unknown command " + c);
  }
  return true;
}

int Driver::run(std::istream& in, std::ostream& out, std::ostream& err) {
  int n = 0;
  for (std::string line; std::getline(in, line);) {
    ++n;
    try {
      if (!command(line, out)) return 0;
    } catch (const std::exception& e) {
      out.flush();
      err << "error: line " << n << ": " << e.what() << '\n';
      return 2;
    }
  }
  return 0;
}

}  // namespace q
