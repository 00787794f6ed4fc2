/*
 * Previews a feed post on an ActionSheet and counts those the player accepts. show() turns the raw
 * fields into a Post and opens the sheet, draw() words and paints it, and touch() maps the button
 * index to post() or cancel(). A separate path, expect() followed by draw_ahead(), runs the same
 * painting code for a post that may come, without opening anything or touching the current one.
 */
#include "platform/desktop/feed_sheet.h"

#include <cctype>

namespace q {
namespace {
constexpr double kPreview = 360;                   // picture, title, site and description
constexpr double kPictureHeight = 180, kInset = 16;
}  // namespace

std::string site_of(const std::string& address) {
  std::size_t start = address.find("://");
  start = start == std::string::npos ? 0 : start + 3;
  std::size_t end = address.find_first_of("/?#", start);
  std::string host = address.substr(start, end == std::string::npos ? std::string::npos : end - start);
  // toupper() is undefined for negative values, which a plain char may hold for non-ASCII bytes,
  // hence the cast.
  for (char& c : host) c = char(std::toupper(static_cast<unsigned char>(c)));
  return host;
}

DesktopFeedSheet::Post DesktopFeedSheet::post_of(const std::map<std::string, std::string>& fields) {
  auto field = [&](const char* key) {
    auto it = fields.find(key);
    // A missing field reads as empty, so a post without a caption takes its site from the link,
    // and one with neither shows none.
    return it == fields.end() ? std::string() : it->second;
  };
  // The caption is an address: a feed shows the site it points to, never the address itself.
  return {field("name"), site_of(field("caption").empty() ? field("link") : field("caption")), field("description")};
}

void DesktopFeedSheet::show(const std::map<std::string, std::string>& fields) {
  post_ = post_of(fields);
  open_ = true;
  // Worded now so that touch() has buttons to test even before the first draw().
  sheet_ = worded();
}

void DesktopFeedSheet::expect(const std::map<std::string, std::string>& fields) {
  expected_ = post_of(fields);
  // Forgets the language last drawn, so the new post is drawn ahead even if the language has not
  // changed.
  ahead_thai_.reset();
}

ActionSheet DesktopFeedSheet::worded() const {
  ActionSheet s;
  s.title = language.say("โพสต์ลงฟีดของคุณ", "Post to your feed");
  s.figure = kPreview;
  s.lines = {language.say("ตัวอย่างโพสต์ ไม่มีสิ่งใดถูกส่งออกจากเครื่องนี้", "A preview: nothing is sent from this computer.")};
  s.buttons = {language.say("โพสต์", "Post"), language.say("ยกเลิก", "Cancel")};
  return s;
}

void DesktopFeedSheet::draw(Renderer& r, int w, int h) {
  // touch() gets no size of its own and must test against the layout last drawn.
  w_ = w, h_ = h;
  sheet_ = worded();
  draw_post(r, w, h, sheet_, post_);
}

void DesktopFeedSheet::draw_ahead(Renderer& texts, int w, int h) {
  // An empty optional differs from both true and false, so the first call after expect() gets
  // through. Later calls return until the language changes, which makes it one pass per language.
  if (!expected_ || ahead_thai_ == language.is_thai()) return;
  ahead_thai_ = language.is_thai();
  draw_post(texts, w, h, worded(), *expected_);
}

// The parameter may share its name with the namespace: a name before :: is looked up among
// namespaces and types only, so sheet::Box still resolves.
void DesktopFeedSheet::draw_post(Renderer& r, int w, int h, const ActionSheet& sheet, const Post& post) const {
  sheet.draw(r, w, h);
  // The post as a feed shows it: its picture across the top, then a white strip with the
  // site in small capitals, the title and the description.
  sheet::Box b = sheet.figure_box(w, h);
  r.round_rect(b.x1, b.y1, b.x2, b.y2, 16, sheet::kInk);
  r.round_rect(b.x1 + 2, b.y1 + kPictureHeight, b.x2 - 2, b.y2 - 2, 14, sheet::kField);
  // Squares off the strip's upper corners: 16 tall covers their radius of 14, while the lower ones
  // stay round.
  r.rect(b.x1 + 2, b.y1 + kPictureHeight, b.x2 - 2, b.y1 + kPictureHeight + 16, sheet::kField, false);
  SpriteDraw pic;
  pic.sprite = kPicture;
  pic.x = (b.x1 + b.x2) / 2, pic.y = b.y1 + kPictureHeight / 2;
  pic.scale_x = pic.scale_y = 0.6;
  r.sprite(pic);
  const double left = b.x1 + kInset, width = b.x2 - b.x1 - 2 * kInset;
  double y = b.y1 + kPictureHeight + 12;
  TextStyle site{"font_small", HAlign::left, VAlign::top, Color{0x5A, 0x6B, 0x8C, 255}, 1, -1, -1, width};
  r.text(left, y, post.caption, site);
  TextStyle title{"font_ui", HAlign::left, VAlign::top, sheet::kInk, 1, -1, -1, width};
  r.text(left, y + 32, post.title, title);
  TextStyle body{"font_small", HAlign::left, VAlign::top, sheet::kInk, 1, 30, width};
  r.text(left, y + 84, post.description, body);
}

void DesktopFeedSheet::touch(double x, double y) {
  int b = sheet_.button_at(x, y, w_, h_);
  // The indices follow the order of the buttons in worded(). A miss is -1 and matches neither.
  if (b == 0) post();
  if (b == 1) cancel();
}

}  // namespace q
