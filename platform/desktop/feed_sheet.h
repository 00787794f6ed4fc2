// The feed dialog on the desktop: the game's own sheet showing the post as a feed would
// preview it (picture, title, the link's site, description) with "Post" and "Cancel".
// Nothing leaves the machine; the desktop social client calls show() from its feed dialog.
#pragma once
#include <map>
#include <optional>
#include <string>

#include "platform/desktop/action_sheet.h"
#include "platform/overlay.h"
#include "platform/screen.h"

namespace q {

class DesktopFeedSheet : public Overlay {
 public:
  static constexpr const char* kPicture = "spr_logo";  // the post's picture lives on the maker's server

  void show(const std::map<std::string, std::string>& fields);
  // A post with these fields may be shown soon: its texts are drawn ahead.
  void expect(const std::map<std::string, std::string>& fields);

  bool open() const override { return open_; }
  void draw(Renderer& r, int w, int h) override;
  void draw_ahead(Renderer& texts, int w, int h) override;
  std::vector<std::string> art() const override { return {kPicture}; }
  void touch(double x, double y) override;

  void post() { open_ = false, ++posts_; }
  void cancel() { open_ = false; }
  int posts() const { return posts_; }  // how many were "posted" (kept on this machine)
  const ActionSheet& sheet() const { return sheet_; }
  // What the preview shows of the post.
  const std::string& title() const { return post_.title; }
  const std::string& caption() const { return post_.caption; }
  const std::string& description() const { return post_.description; }

  sheet::Language language;

 private:
  struct Post {
    std::string title, caption, description;
  };
  static Post post_of(const std::map<std::string, std::string>& fields);
  ActionSheet worded() const;
  void draw_post(Renderer& r, int w, int h, const ActionSheet& sheet, const Post& post) const;
  bool open_ = false;
  int posts_ = 0;
  Post post_;
  ActionSheet sheet_;
  int w_ = kScreenWidth, h_ = kScreenHeight;
  std::optional<Post> expected_;    // drawn ahead
  std::optional<bool> ahead_thai_;  // in this language
};

// The site an address points to, as a link preview names it: "play.google.example" for
// "https://play.google.example/store/apps/details?id=...", upper-cased as feeds show it.
std::string site_of(const std::string& address);

}  // namespace q
