// The social client on the desktop, where there is no social network: signing in is the
// game's own sheet, "Continue as NAME" or "Cancel", with the name taken from the operating
// system and editable. The id is derived from the name, digits only, as real ids are, so the
// same name signs in as the same player on every run.
//  - init: remembered; login: opens the sheet, status "PROCESSING";
//    Continue: "AUTHORISED"; Cancel: "FAILED".
//  - graph "me": fills the map with "id" and "name" kGraphFrames frames later, once signed in.
//  - feed_dialog: handed to on_feed; recorded when nobody has set it. The fields of one
//    expected go to on_feed_ahead.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/facebook.h"
#include "platform/overlay.h"
#include "platform/sheet.h"

namespace q {

class EventLog;

class DesktopFacebook : public Facebook, public Overlay {
 public:
  static constexpr int kGraphFrames = 20;
  static constexpr std::size_t kNameChars = 40;

  explicit DesktopFacebook(std::string user_name = os_user_name(), EventLog* log = nullptr);

  // [Facebook]
  void init() override { initialised_ = true; }
  void login(const std::vector<std::string>& permissions, int login_type) override;
  std::string login_status() override { return status_; }
  void graph_request(const std::string& path, const std::string& method, std::weak_ptr<Fields> into) override;
  void feed_dialog(const std::map<std::string, std::string>& fields) override;
  void expect_feed_dialog(const std::map<std::string, std::string>& fields) override {
    if (on_feed_ahead) on_feed_ahead(fields);
  }
  void poll() override;
  bool busy() const override { return !pending_.empty(); }  // graph replies count frames

  // [Overlay]
  bool open() const override { return open_; }
  void draw(Renderer& r, int w, int h) override;
  void touch(double x, double y) override;
  bool takes_text() const override { return open_; }
  void type_text(const std::string& utf8) override;
  void backspace() override;

  std::function<void(const std::map<std::string, std::string>&)> on_feed, on_feed_ahead;
  const std::vector<std::map<std::string, std::string>>& feeds() const { return feeds_; }

  const std::string& name() const { return name_; }
  sheet::Language language;
  bool initialised() const { return initialised_; }
  // The sheet's two buttons, for touches and tests.
  sheet::Box continue_box(int w, int h) const;
  sheet::Box cancel_box(int w, int h) const;

  static std::string id_for(std::string_view name);
  // The user's full name if the system knows one, else the login name, else "Player".
  static std::string os_user_name();

 private:
  struct Pending {
    std::weak_ptr<Fields> into;
    std::string path;
    int frames;
  };
  double card_top(int h) const;
  std::string shown_name() const;

  std::string name_;
  std::string status_ = "IDLE";
  bool open_ = false;
  bool initialised_ = false;
  EventLog* log_;
  std::vector<Pending> pending_;
  std::vector<std::map<std::string, std::string>> feeds_;
};

}  // namespace q
