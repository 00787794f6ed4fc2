// Every outside link of the game in one table (the page, its iOS and other-platform forms,
// whether the network is tested first), the buttons that open them, and the rating prompt
// that pays its reward once.
#pragma once
#include <string>
#include <string_view>

#include "platform/device.h"
#include "runtime/catalog.h"
#include "runtime/object.h"
#include "runtime/settings.h"

namespace q {

// The small caption that the home screen's round icons carry under them.
void caption_under(Game& g, const Object& o, const char* caption);

enum class Page {
  appstore_review,     // over plain HTTP, as the store expects
  market_details,
  appstore_developer,
  webstore_developer,
  market_search,
  web_fanpage,
  app_fanpage,
  webstore_details,
};

// The address of a page, its variable part (an id or a package name) given as is.
std::string page_address(const Settings& s, Page page, const std::string& id = "");

// The address that `user` (an object name, or "obj_exit" for the exit question's rating
// answer) opens on this platform; "" for a name that opens no link.
std::string link_address(const Settings& s, PlatformType platform, std::string_view user);

// Opens the link of `user`: the network test first where its row asks for it, with the
// message box when the network is down.
void open_link(Game& g, std::string_view user);

inline constexpr const char* kNoInternet = "ไม่ได้เชื่อมต่ออินเตอร์เน็ต";

// [Frame press look] A press shows frame 1 for 50 frames, or until a release over it.
class FrameLink : public Object {
 public:
  static constexpr int kPressFrames = 50;
  void on_press(Game&) override;
  void on_release(Game& g) override;
  void on_timer(Game&, int t) override;
  void on_draw(Game& g) override;

 protected:
  FrameLink(const char* sprite, const char* caption);
  const char* caption_;
};

class obj_vote : public FrameLink {
 public:
  static constexpr const char* kName = "obj_vote";
  obj_vote();
};

class obj_appmore : public FrameLink {
 public:
  static constexpr const char* kName = "obj_appmore";
  obj_appmore();
};

// Opens on the press itself; frame 1 until a release anywhere.
class obj_fanpage : public Object {
 public:
  static constexpr const char* kName = "obj_fanpage";
  obj_fanpage();
  void on_press(Game& g) override;
  void on_global_release(Game&) override;
  void on_draw(Game& g) override;
};

// [Menu pills] A press sets alpha 0.8, a release anywhere 1; the link opens on a release over it.
class MenuLink : public Object {
 public:
  void on_press(Game&) override { alpha = 0.8; }
  void on_global_release(Game&) override { alpha = 1; }
  void on_release(Game& g) override;
  void on_draw(Game& g) override;

 protected:
  MenuLink(const char* pill, const char* icon, const char* label, bool primary);
  const char* icon_;
  const char* label_;
  bool primary_;
};

// Opens the review page only: the reward for rating belongs to the rating prompt.
class btn_gold2000 : public MenuLink {
 public:
  static constexpr const char* kName = "btn_gold2000";
  btn_gold2000();
};

class btn_appmoresql : public MenuLink {
 public:
  static constexpr const char* kName = "btn_appmoresql";
  btn_appmoresql();
};

// [No press look] The network is tested before the link opens.
class PlainLink : public Object {
 public:
  void on_release(Game& g) override;
  void on_draw(Game& g) override;

 protected:
  PlainLink(const char* sprite, const char* caption);
  const char* caption_;
};

class btn_rate : public PlainLink {
 public:
  static constexpr const char* kName = "btn_rate";
  btn_rate();
};

class btn_app : public PlainLink {
 public:
  static constexpr const char* kName = "btn_app";
  btn_app();
};

class btn_fanpage : public PlainLink {
 public:
  static constexpr const char* kName = "btn_fanpage";
  btn_fanpage();
};

// The rating prompt: asks at Thai levels above 40 that are multiples of 50; a rating on the
// other platform than iOS pays 2000 gold 100 frames later, once per store.
class obj_goldfree : public Object {
 public:
  static constexpr const char* kName = "obj_goldfree";
  static constexpr int kRewardFrames = 100;
  static constexpr double kReward = 2000;
  void on_create(Game& g) override;
  void on_dialog(Game& g, const DialogReply& r) override;
  void on_timer(Game& g, int t) override;
};

void add_link_objects(Catalog& c);

}  // namespace q
