// The feed dialog on the desktop: the game's own sheet showing the post as it would go out
// (picture address, link, name, caption, description) with "Post" and "Cancel". Nothing leaves
// the machine; the desktop social client calls show() from its feed dialog.
#pragma once
#include <map>
#include <string>

#include "platform/desktop/action_sheet.h"
#include "platform/overlay.h"
#include "platform/screen.h"

namespace q {

class DesktopFeedSheet : public Overlay {
 public:
  DesktopFeedSheet();
  void show(const std::map<std::string, std::string>& fields);

  bool open() const override { return open_; }
  void draw(Renderer& r, int w, int h) override;
  void touch(double x, double y) override;

  void post() { open_ = false, ++posts_; }
  void cancel() { open_ = false; }
  int posts() const { return posts_; }  // how many were "posted" (kept on this machine)
  const ActionSheet& sheet() const { return sheet_; }

 private:
  bool open_ = false;
  int posts_ = 0;
  ActionSheet sheet_;
  int w_ = kScreenWidth, h_ = kScreenHeight;
};

}  // namespace q
