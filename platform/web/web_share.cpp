/*
 * Hands the picture and its text to the page, then keeps the outcome that done reports in
 * finished_ until take_finished collects it; a file that cannot be read finishes at once with a
 * default result.
 */
#include "platform/web/web_share.h"

#include "platform/web/js_bridge.h"

namespace q {

void WebShare::share_image(const std::string& file, const std::string& text) {
  if (log) log->add("share", EventLog::Json{{"file", file}, {"text", text}});
  auto png = files_.read(file);
  if (!png) {
    finished_ = ShareResult{};
    return;
  }
  qw_share_png(png->data(), int(png->size()), text.c_str());
}

void WebShare::done(int how) {
  ShareResult r;
  r.completed = how != 0;
  if (how == 1) r.activity = kShared, r.activity_text = "Share";
  if (how == 2) r.activity = kDownloaded, r.activity_text = "Download";
  finished_ = r;
}

}  // namespace q
