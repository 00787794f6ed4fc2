// The native share sheet: share an image file; each finished share is reported once, later.
#pragma once
#include <optional>
#include <string>

namespace q {

struct ShareResult {
  bool completed = false;
  int activity = -1;          // the platform's number for the chosen activity
  std::string activity_text;  // the sheet's own name for it
};

class ShareSheet {
 public:
  virtual ~ShareSheet() = default;
  virtual void share_image(const std::string& file, const std::string& text) = 0;
  // A share may follow (its button is on the screen): a sheet the game draws itself can make
  // ready what it shows.
  virtual void expect_share() {}
  // The share that finished since the last call, reported once; nullopt when none has.
  virtual std::optional<ShareResult> take_finished() = 0;
};

}  // namespace q
