// The feed post, the share image handed to the share sheet, the completed-share message and the
// platform leaderboard buttons. Registered by add_share_objects(), placed by screens/catalog.cpp.
#pragma once
#include <map>
#include <string>

#include "runtime/catalog.h"
#include "runtime/settings.h"
#include "runtime/object.h"

namespace q {

inline const std::string kScreenshotFile = "shar_tuvelnoska.png";
inline const std::string kShareImageFile = "vantor" + std::to_string(0) + ".png";  // the score part is always 0
inline constexpr int kShareImageWidth = kScreenWidth, kShareImageHeight = kScreenHeight;

// The five fields of the feed post, from the build settings.
std::map<std::string, std::string> feed_post(const Settings& s);
// The name a finished share's activity is shown by: the game's own for the numbers it knows,
// else the share sheet's text.
std::string share_activity_name(int activity, const std::string& sheet_text);

// The feed button: posts when signed in, else asks for the sign-in and posts once it is done;
// saves a screenshot either way.
class help4 : public Object {
 public:
  static constexpr const char* kName = "help4";
  void on_create(Game& g) override;
  void on_release(Game& g) override;
  void on_step(Game& g) override;
  bool busy(const Game& g) const override;

 private:
  bool awaiting_sign_in_ = false;
};

// What the share button takes from its parent: the frame held, and a place in front of the board.
class obj_button_parent : public Object {
 public:
  void on_create(Game& g) override;
};

// The share button: draws the screen's objects into the share image and hands it to the sheet.
class obj_sharefiarn : public obj_button_parent {
 public:
  static constexpr const char* kName = "obj_sharefiarn";
  void on_create(Game& g) override;
  void on_press(Game& g) override { alpha = 0.7; }
  void on_global_release(Game& g) override { alpha = 1; }
  void on_release(Game& g) override;
};

// The corner badge with the game's name, seen in the share image and briefly on screen.
class share_ban02 : public Object {
 public:
  static constexpr const char* kName = "share_ban02";
  static constexpr const char* kSprite = "spr_share_ban02";
  void on_create(Game& g) override;
  void on_timer(Game& g, int timer) override;
};

// Reports a completed share with a message box; has no image.
class obj_controller : public Object {
 public:
  static constexpr const char* kName = "obj_controller";
  void on_step(Game& g) override;
};

// Posts the Thai level to the platform leaderboard and shows the leaderboards.
class game_center : public Object {
 public:
  static constexpr const char* kName = "game_center";
  void on_create(Game& g) override;
  void on_release(Game& g) override;
  void on_draw(Game& g) override;
};

// iOS only: shows the platform leaderboards, signing in first when needed.
class obj_rank : public Object {
 public:
  static constexpr const char* kName = "obj_rank";
  void on_create(Game& g) override;
  void on_press(Game& g) override;
  void on_global_release(Game& g) override { image_index = 0; }
};

void add_share_objects(Catalog& c);

}  // namespace q
