// The native share sheet: share an image file; a finished share is reported later.
#pragma once
#include <string>

namespace q {

struct ShareResult {
  bool completed = false;
  std::string activity;
};

class ShareSheet {
 public:
  virtual ~ShareSheet() = default;
  virtual void share_image(const std::string& file, const std::string& text) = 0;
};

}  // namespace q
