/*
 * Runs the game without a window, driven line by line from a stream of commands. The options
 * become Settings, and the constructor wires a HeadlessPlatform to the disk, to either scripted or
 * real HTTP, and to a Game that it starts at once. After that, each line goes through command() to
 * run_command, whose platform commands come back through Scripted to change or ask the headless
 * doubles. run() stops at the first error and turns the outcome into an exit code.
 */
#include "app/driver.h"

#include <charconv>
#include <chrono>
#include <iostream>
#include <thread>

#include "app/commands.h"
#include "platform/posix/http_images.h"
#include "screens/catalog.h"

namespace q {

// The real client under the headless game: one for the game's requests (recorded), one of
// the images' own.
struct Driver::RealHttp {
  // The order of the members matters: recorded wraps game, and images uses image_fetch and
  // decoder, so what they refer to is built before them and destroyed after them.
  explicit RealHttp(const HttpLimits& limits) : game(limits), image_fetch(limits) {}
  CurlHttp game;
  CurlHttp image_fetch;
  RecordingHttp recorded{game};
  RendererPngDecoder decoder;
  HttpImages images{image_fetch, decoder};
};

Options parse_options(int argc, char** argv) {
  Options o;
  // Moves the loop's own index on, so the value is not read as an option afterwards. Whatever
  // follows is taken, even a word that starts with two dashes.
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
      // Trailing characters, overflow and zero are all refused, so 0, 12px and 99999999999 each
      // end in the usage error.
      if (ec != std::errc() || p != s.data() + s.size() || v <= 0)
        throw UsageError("--display-height takes a positive whole number, not " + s);
      o.display_height = v;
    } else if (a == "--seed") {
      std::string s = need(i);
      unsigned long long v = 0;
      auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
      // Parsing into an unsigned type refuses a minus sign, so -1 is an error and does not wrap
      // round to a huge seed.
      if (ec != std::errc() || p != s.data() + s.size()) throw UsageError("--seed takes a whole number, not " + s);
      o.seed = v;
      // Kept apart from the value because 0 is a valid seed: the desktop game picks a random one
      // unless this is set, while Driver uses o.seed either way.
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
      // The first equals sign splits the pair, so a=b=c sets a to "b=c". An empty value is
      // allowed, an empty key is not.
      if (eq == std::string::npos || eq == 0) throw UsageError("--set takes KEY=VALUE, not " + kv);
      o.sets.emplace_back(kv.substr(0, eq), kv.substr(eq + 1));
    } else {
      throw UsageError("unknown option " + a);
    }
  }
  return o;
}

// Applies the pairs in the order given. Key names are checked here and not in parse_options, so an
// unknown one throws UsageError only once the settings are built.
Settings settings_from(const Options& o) {
  Settings s;
  for (const auto& [k, v] : o.sets)
    if (!s.set(k, v)) throw UsageError("unknown setting " + k);
  return s;
}

Driver::Driver(const Options& options, Photographer photographer, Rasteriser rasteriser)
    : catalog_(game_catalog()), photographer_(std::move(photographer)) {
  Settings settings = settings_from(options);
  // Made before the platform, which is handed pointers to its recorder and images. The limits are
  // read now because settings is moved into the game further down.
  if (options.http_real) real_ = std::make_unique<RealHttp>(http_limits(settings));
  disk_ = std::make_unique<DiskFiles>(options.save_dir ? *options.save_dir : DiskFiles::user_data_folder());
  // Two games writing one save would undo each other's progress.
  if (!options.no_lock && !disk_->lock())
    throw FolderInUse("the data folder " + disk_->folder() + " is in use by another game");
  platform_ = std::make_unique<HeadlessPlatform>(disk_.get(), real_ ? &real_->recorded : nullptr,
                                                 real_ ? &real_->images : nullptr);
  // The real clients were built before the platform existed, so its log and renderer can only be
  // connected here, ahead of the game's start.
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
  // Comes last, so the game starts with its doubles, device type and height already in place.
  game_->start();
}

bool Driver::http_busy() const {
  if (real_) return real_->game.in_flight() > 0 || real_->images.in_flight() > 0;
  // Requests in flight beyond those waiting for the script will be answered without it: with 3 in
  // flight and 2 waiting, this is true.
  return platform_->http.in_flight() > int(platform_->http.waiting().size());
}

std::vector<std::string> Driver::http_pending() const {
  // Lists the game's own requests only; image fetches run on the other client and show up in
  // http_busy() alone.
  if (real_) return real_->game.pending();
  std::vector<std::string> out;
  for (const auto& r : platform_->http.waiting()) out.push_back(r.url);
  return out;
}

// The headless doubles, as the commands set and ask them.
struct Driver::Scripted : ScriptedPlatform {
  explicit Scripted(Driver& d) : d(d), p(*d.platform_) {}
  void set_net(bool on) override { p.device.net_on = on; }
  void set_fb_status(const std::string& status) override { p.facebook.status = status; }
  void set_fb_me(const Facebook::Fields& fields) override { p.facebook.me = fields; }
  void set_interstitial_ready(bool ready) override { p.legacy_ads.interstitial_ready = ready; }
  void set_banner_height(int h) override { p.legacy_ads.banner_h = h; }
  void finish_share(ShareResult r) override { p.share.finish(std::move(r)); }
  void set_game_services(const std::string& what, bool on) override {
    // Any word other than signedin or available sets whether signing in succeeds.
    auto& gs = p.game_services;
    (what == "signedin" ? gs.is_signed_in : what == "available" ? gs.is_available : gs.sign_in_succeeds) = on;
  }
  void check_http_waiting() override {
    if (d.real_) throw CommandError("http: the game's requests go to the network (--http real)");
    if (p.http.waiting().empty()) throw CommandError("http: no request is waiting for an answer");
  }
  void answer_http(int status, const std::string& body) override {
    // Needs a waiting request, since front() on an empty list is undefined; check_http_waiting()
    // is the test to make first.
    p.http.deliver(p.http.waiting().front().id, status, body);
  }
  bool http_busy() const override { return d.http_busy(); }
  void wait_frame(int frames_a_second) override {
    // Scripted replies need no wall-clock time, so only real HTTP sleeps: 60 frames a second gives
    // 16666 microseconds. The rate must not be 0.
    if (d.real_) std::this_thread::sleep_for(std::chrono::microseconds(1000000 / frames_a_second));
  }
  nlohmann::ordered_json state(Game& g) override { return game_state(g, p, d.http_pending()); }
  void shot(const std::string& file) override {
    if (!d.photographer_) throw CommandError("shot: this build has no renderer for screenshots");
    if (!d.photographer_(p.renderer, file)) throw CommandError("shot: could not write " + file);
  }
  Driver& d;
  HeadlessPlatform& p;
};

// Defined here because RealHttp and Scripted are complete types only in this file, and destroying
// their owners needs the full definitions.
Driver::~Driver() = default;

bool Driver::command(const std::string& line, std::ostream& out) {
  // Made at the first command and kept for later ones. The context below is new for each line, so
  // quit starts out false every time.
  if (!scripted_) scripted_ = std::make_unique<Scripted>(*this);
  CommandContext c{*game_, catalog_, *scripted_, out};
  return run_command(line, c);
}

int Driver::run(std::istream& in, std::ostream& out, std::ostream& err) {
  int n = 0;
  for (std::string line; std::getline(in, line);) {
    ++n;
    try {
      // Both quit and the end of the input return 0; an exception returns 2 and leaves the
      // remaining lines unread.
      if (!command(line, out)) return 0;
    } catch (const std::exception& e) {
      // Flushed first so that the output of earlier lines appears ahead of the error when both
      // streams go to one place.
      out.flush();
      err << "error: line " << n << ": " << e.what() << '\n';
      return 2;
    }
  }
  return 0;
}

}  // namespace q
