// Headless services: every call is recorded in an EventLog, and every answer can be set by a
// test or by the driver. HeadlessPlatform bundles them into the Services a Game runs on.
#pragma once
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/event_log.h"
#include "platform/headless/recording_renderer.h"
#include "platform/screen.h"
#include "platform/services.h"

namespace q {

class HeadlessAudio : public Audio {
 public:
  explicit HeadlessAudio(EventLog& log) : log_(log) {}
  void play(const std::string& sound, int priority, bool loop) override;
 private:
  EventLog& log_;
};

// Files kept in memory: for tests that need no disk.
class MemoryFiles : public Files {
 public:
  std::optional<std::string> read(const std::string& name) override;
  bool write(const std::string& name, const std::string& bytes) override;
  bool exists(const std::string& name) override { return files.count(name) > 0; }
  std::map<std::string, std::string> files;
  int writes = 0;
};

// HTTP whose replies come from a responder the test sets; by default every request fails
// (status -1), as with no network. A reply is collected at the first poll after the request.
// A request's useful bytes are kept of a body as the real clients keep them.
class HeadlessHttp : public Http {
 public:
  using Responder = std::function<std::optional<HttpReply>(const std::string& url)>;
  explicit HeadlessHttp(EventLog& log) : log_(log) {}
  using Http::get;
  int get(const std::string& url, std::size_t useful_bytes) override;
  std::vector<HttpReply> poll() override;
  int in_flight() const override { return int(pending_.size()); }
  // nullopt from the responder keeps the request in flight until deliver() is called.
  Responder responder;
  void deliver(int id, int status, const std::string& body);
  const std::vector<std::string>& requested() const { return requested_; }
  // The requests that wait for deliver(), oldest first.
  std::vector<HttpReply> waiting() const;
  // When set, requests still waiting for deliver() are dropped as their screen is left, so
  // that a script answers only requests that an object can still read.
  bool forget_on_leave = false;
  void screen_left() override;
 private:
  struct Pending {
    HttpReply reply;  // status 0: waiting for deliver()
    std::size_t useful_bytes;
  };
  static void answer(Pending& p, int status, const std::string& body);
  EventLog& log_;
  int next_id_ = 1;
  std::deque<Pending> pending_;
  std::vector<std::string> requested_;
};

// A real client under the headless game (the driver's `--http real`): each request is
// recorded as HeadlessHttp records it, then goes to the network.
class RecordingHttp : public Http {
 public:
  explicit RecordingHttp(Http& inner) : inner_(inner) {}
  using Http::get;
  int get(const std::string& url, std::size_t useful_bytes) override;
  std::vector<HttpReply> poll() override { return inner_.poll(); }
  int in_flight() const override { return inner_.in_flight(); }
  EventLog* log = nullptr;
 private:
  Http& inner_;
};

// Image loads are recorded; each stays loading until a test or the driver finishes it.
class HeadlessImages : public Images {
 public:
  explicit HeadlessImages(EventLog& log) : log_(log) {}
  void load(const std::string& url, const std::string& sprite) override;
  ImageState state(const std::string& sprite) const override;
  void release(const std::string& sprite) override { states_.erase(sprite); }
  void finish(const std::string& sprite, bool ok);
 private:
  EventLog& log_;
  std::map<std::string, ImageState> states_;
};

class HeadlessDevice : public Device {
 public:
  explicit HeadlessDevice(EventLog& log) : log_(log) {}
  PlatformType platform() const override { return type; }
  bool connected() override { return net_on; }
  void open_url(const std::string& address) override;
  int display_height() const override { return height; }
  void set_double_tap_as_right_click(bool on) override { double_tap_right_click = on; }
  bool escape_is_back() const override { return escape_key; }
  PlatformType type = PlatformType::android;
  bool escape_key = true;  // the driver stands for a desktop
  bool net_on = true;
  int height = kScreenHeight;
  bool double_tap_right_click = true;
 private:
  EventLog& log_;
};

class HeadlessAdNetwork : public AdNetwork {
 public:
  explicit HeadlessAdNetwork(EventLog& log) : log_(log) {}
  void start(const std::string& app_key) override;
  void show(const std::string& placement) override;
 private:
  EventLog& log_;
};

class HeadlessLegacyAds : public LegacyAds {
 public:
  explicit HeadlessLegacyAds(EventLog& log) : log_(log) {}
  void show_banner(int x, int y, int index) override;
  int banner_height(int) override { return banner_h; }
  bool interstitial_available() override { return interstitial_ready; }
  void show_interstitial() override;
  int banner_h = 100;
  bool interstitial_ready = false;
 private:
  EventLog& log_;
};

// The status reads what a test or the driver set; a graph reply fills its map at the first
// poll after the request, once `me` holds the fields it brings (it may be set later).
class HeadlessFacebook : public Facebook {
 public:
  explicit HeadlessFacebook(EventLog& log) : log_(log) {}
  void init() override;
  void login(const std::vector<std::string>& permissions, int login_type) override;
  std::string login_status() override { return status; }
  void graph_request(const std::string& path, const std::string& method, std::weak_ptr<Fields> into) override;
  void feed_dialog(const std::map<std::string, std::string>& fields) override;
  void poll() override;
  std::string status = "IDLE";
  std::optional<Fields> me;  // what every graph reply brings from then on; none: no reply yet
 private:
  EventLog& log_;
  std::vector<std::weak_ptr<Fields>> waiting_;
};

// A finished share is reported once per finish(), in order, whenever the game asks next.
class HeadlessShare : public ShareSheet {
 public:
  explicit HeadlessShare(EventLog& log) : log_(log) {}
  void share_image(const std::string& file, const std::string& text) override;
  std::optional<ShareResult> take_finished() override;
  void finish(ShareResult r) { finished_.push_back(std::move(r)); }
 private:
  EventLog& log_;
  std::deque<ShareResult> finished_;
};

class HeadlessGameServices : public GameServices {
 public:
  explicit HeadlessGameServices(EventLog& log) : log_(log) {}
  bool signed_in() override { return is_signed_in; }
  void sign_in() override;
  bool available() override { return is_available; }
  void post_score(const std::string& leaderboard_id, long long score) override;
  void show_leaderboards() override;
  bool is_signed_in = false, is_available = true;
  bool sign_in_succeeds = false;  // what a sign-in request leads to, at once
 private:
  EventLog& log_;
};

// All headless services in one place. Files default to memory; pass others to use a disk.
struct HeadlessPlatform {
  // `http` and `images`, when given, stand in place of the recording doubles.
  explicit HeadlessPlatform(Files* files = nullptr, Http* http = nullptr, Images* images = nullptr);
  EventLog log;
  RecordingRenderer renderer{&log};
  HeadlessAudio audio{log};
  MemoryFiles memory_files;
  HeadlessHttp http{log};
  HeadlessImages images{log};
  HeadlessDevice device{log};
  HeadlessAdNetwork ads{log};
  HeadlessLegacyAds legacy_ads{log};
  HeadlessFacebook facebook{log};
  HeadlessShare share{log};
  HeadlessGameServices game_services{log};
  Services services;
};

}  // namespace q
