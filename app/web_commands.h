// The driver's language in a page: the same command table as the headless driver, run on the
// page's own services and stand-ins. What only the headless doubles can do (scripted HTTP
// answers, the social client's and the advert network's answers) is refused with a message.
#pragma once
#include <string>

#include "app/commands.h"

namespace q {

class WebApp;

class WebScripted : public ScriptedPlatform {
 public:
  explicit WebScripted(WebApp& app) : app_(app) {}
  void set_net(bool on) override;
  void set_fb_status(const std::string&) override { refuse("fb"); }
  void set_fb_me(const Facebook::Fields&) override { refuse("fb"); }
  void set_interstitial_ready(bool) override { refuse("ads"); }
  void set_banner_height(int) override { refuse("ads"); }
  void finish_share(ShareResult r) override;
  void set_game_services(const std::string&, bool) override { refuse("gs"); }
  void check_http_waiting() override;
  void answer_http(int, const std::string&) override {}
  bool http_busy() const override;
  void wait_frame(int) override {}  // the page waits between frames itself (see quillaro.js)
  nlohmann::ordered_json state(Game& g) override;
  void shot(const std::string& file) override;
  // The data address of the last `shot`, taken once.
  std::string take_shot() { return std::exchange(shot_, {}); }

 private:
  [[noreturn]] static void refuse(const char* what);
  WebApp& app_;
  std::string shot_;
};

// One line of the language: what the headless driver would print, or "error: MESSAGE\n".
std::string web_command(WebApp& app, WebScripted& scripted, const std::string& line);

}  // namespace q
