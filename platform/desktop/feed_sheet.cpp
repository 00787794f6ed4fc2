#include "platform/desktop/feed_sheet.h"

namespace q {

DesktopFeedSheet::DesktopFeedSheet() {
  sheet_.title = "Post to your feed";
  sheet_.buttons = {"Post", "Cancel"};
}

void DesktopFeedSheet::show(const std::map<std::string, std::string>& fields) {
  auto field = [&](const char* key) {
    auto it = fields.find(key);
    return it == fields.end() ? std::string() : it->second;
  };
  // Shown as the post would read, in the order a feed shows it.
  sheet_.lines = {field("name"), field("description"), "Caption: " + field("caption"), "Link: " + field("link"),
                  "Picture: " + field("picture"), "(nothing is sent from this computer)"};
  open_ = true;
}

void DesktopFeedSheet::draw(Renderer& r, int w, int h) {
  w_ = w, h_ = h;
  sheet_.draw(r, w, h);
}

void DesktopFeedSheet::touch(double x, double y) {
  int b = sheet_.button_at(x, y, w_, h_);
  if (b == 0) post();
  if (b == 1) cancel();
}

}  // namespace q
