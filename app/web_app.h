// The browser game: the web services, the desktop's player-facing stand-ins and a Game on
// them. The page owns one WebApp through the handle qw_create gives it, feeds it input and
// animation frames, and reads its state; nothing here decides what the game does.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/web_commands.h"
#include "platform/desktop/standins.h"
#include "platform/event_log.h"
#include "platform/web/web_audio.h"
#include "platform/web/web_device.h"
#include "platform/web/web_files.h"
#include "platform/web/web_http.h"
#include "platform/web/web_images.h"
#include "platform/web/web_renderer.h"
#include "platform/web/web_share.h"
#include "runtime/catalog.h"
#include "platform/letterbox.h"
#include "runtime/frame_pacer.h"
#include "runtime/game.h"
#include "runtime/input_router.h"

namespace q {

struct WebOptions {
  std::uint64_t seed = 1;
  bool stopped_clock = false;  // ?driver=1: only `frames N` moves the game
  std::string origin;          // the page's own, where the scores are asked for
  std::vector<std::pair<std::string, std::string>> sets;  // ?set=KEY=VALUE; unknown keys are ignored
};

class WebApp {
 public:
  WebApp(WebOptions options, WebFiles files);
  void start() { game_->start(); }
  // The sounds made for the page, once: after the first frame, or at the first gesture, since
  // none can play before one.
  void prepare_sounds();
  // One animation frame at `now_ms`: the game's frames due by then, on the desktop's clock.
  // False once the game rests (idle, its frames drawing alike): the page then asks for no
  // more animation frames until event() wakes it.
  bool step(double now_ms);
  // Something from outside arrived (input, a reply, a resize, a command): the clock runs
  // again from the next animation frame, and a resting page is asked to step again.
  void event();

  Game& game() { return *game_; }
  WebRenderer& renderer() { return renderer_; }
  WebFiles& files() { return files_; }
  WebHttp& http() { return http_; }
  WebImages& images() { return images_; }
  WebShare& share() { return share_; }
  WebAudio& audio() { return audio_; }
  EventLog& log() { return log_; }
  WebDevice& device() { return device_; }
  const Catalog& catalog() const { return catalog_; }
  // After a driver command ran frames: the page follows what the game now wants typed.
  void after_command() { input_->follow_text(); }
  // One line of the driver's language (see app/web_commands.h).
  std::string command(const std::string& line);
  bool busy() { return http_.in_flight() > 0 || game_->replies_waiting(); }
  Services& services() { return *services_; }
  const WebOptions& options() const { return options_; }

  // [Page] the canvas's backing store is w x h device pixels, `dpr` of them a CSS pixel;
  // pointers arrive in CSS pixels of the canvas.
  void resize(int w, int h, double dpr);
  const Letterbox& view() const { return view_; }
  void pointer(int phase, bool finger, long long id, double css_x, double css_y);  // 0 down, 1 move, 2 up, 3 cancel
  void set_hidden(bool hidden) { renderer_.set_hidden(hidden); }
  InputRouter& input() { return *input_; }

 private:
  WebOptions options_;
  WebRenderer renderer_;
  WebAudio audio_;
  WebFiles files_;
  WebHttp http_;
  WebImages images_;
  WebDevice device_;
  // What the services and the game's dialogs did: the driver's `state` drains it, and a page
  // that runs on its own clock drains it every frame.
  EventLog log_;
  WebShare share_;
  // The desktop's sheets for sign-in, feed, adverts and game services (its share sheet stays
  // closed: the page shares through the browser).
  std::unique_ptr<DesktopStandins> standins_;
  std::unique_ptr<Services> services_;
  Catalog catalog_;
  std::unique_ptr<Game> game_;
  std::unique_ptr<WebScripted> scripted_;
  Letterbox view_;
  void frame();
  std::unique_ptr<InputRouter> input_;
  std::optional<FrameClock> clock_;  // from the first animation frame
  bool woken_ = false;     // an event since the clock last heard of one
  bool sleeping_ = false;  // the page asks for no animation frames
  bool sounds_prepared_ = false;
  double dpr_ = 1;
};

}  // namespace q
