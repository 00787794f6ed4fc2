// The share sheet in the browser: the picture goes to the Web Share API with the file where
// the browser can share files, and is otherwise downloaded. A share the player cancels ends
// unfinished; a download counts as completed.
#pragma once
#include <optional>
#include <string>

#include "platform/event_log.h"
#include "platform/files.h"
#include "platform/share.h"

namespace q {

class WebShare : public ShareSheet {
 public:
  // Activity numbers, outside those a phone's sheet reports (as the desktop's are).
  static constexpr int kShared = 110, kDownloaded = 111;
  explicit WebShare(Files& files) : files_(files) {}
  void share_image(const std::string& file, const std::string& text) override;
  std::optional<ShareResult> take_finished() override { return std::exchange(finished_, std::nullopt); }
  // [Page] how it ended: 0 cancelled or failed, 1 shared, 2 downloaded.
  void done(int how);
  // The driver's `share finish`: as if the page's sheet had ended so.
  void finish(ShareResult r) { finished_ = std::move(r); }
  EventLog* log = nullptr;  // where shares are recorded, when anyone listens

 private:
  Files& files_;
  std::optional<ShareResult> finished_;
};

}  // namespace q
