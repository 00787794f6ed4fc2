// The platform leaderboard on the desktop: a local stand-in. Signing in opens the game's own
// sheet; the leaderboard shows the player whether they are signed in and their best level
// posted on this machine. The state lives in "game_services.ini" of the data folder
// (signed_in, available, and the best score of each leaderboard); availability is a
// developer's switch, set there or with `--set game_services_available=0|1`, never on a sheet.
#pragma once
#include <string>

#include "platform/desktop/action_sheet.h"
#include "platform/game_services.h"
#include "platform/ini_store.h"
#include "platform/overlay.h"
#include "platform/screen.h"

namespace q {

class DesktopGameServices : public GameServices, public Overlay {
 public:
  static inline const std::string kFile = "game_services.ini";

  explicit DesktopGameServices(Files& files) : files_(files), ini_(files) {}

  bool signed_in() override { return flag("signed_in", 0); }
  void sign_in() override;
  bool available() override { return flag("available", 1); }
  void post_score(const std::string& leaderboard_id, long long score) override;
  void show_leaderboards() override;

  bool open() const override { return sheet_ != Sheet::none; }
  void draw(Renderer& r, int w, int h) override;
  void touch(double x, double y) override;

  // [Buttons] of whichever sheet is open, by index; for tests and touches alike.
  void press(int button);
  void set_signed_in(bool on) { set_flag("signed_in", on); }
  void set_available(bool on) { set_flag("available", on); }
  long long best(const std::string& leaderboard_id);  // -1 when none was posted
  long long best_of_all();                            // -1 when none was posted
  const ActionSheet& sheet() const { return view_; }

  sheet::Language language;

 private:
  enum class Sheet { none, sign_in, leaderboard };
  bool flag(const std::string& key, double fallback) { return ini_.read(kFile, "state", key, fallback) != 0; }
  void set_flag(const std::string& key, bool on) { ini_.write(kFile, "state", key, on ? 1 : 0); }
  void refresh();

  Files& files_;
  IniStore ini_;
  Sheet sheet_ = Sheet::none;
  bool thai_shown_ = false;  // the language the open sheet was worded in
  ActionSheet view_;
  int w_ = kScreenWidth, h_ = kScreenHeight;
};

}  // namespace q
