// [SECTION] the link table  [SECTION] link buttons  [SECTION] the rating prompt
#include "outreach/links.h"

#include <cmath>

#include "runtime/game.h"
#include "store/save_store.h"

namespace q {

// [SECTION] the link table

namespace {

// One way to build an address: the page chooses the pattern, and the setting is looked up when the
// link is opened, so the table holds keys and not ids.
struct Form {
  Page page;
  const char* id_setting;  // the setting that fills the page's variable part; "" for none
};

// user must equal the name handed to open_link, letter for letter, since a name without a row
// opens nothing. The ios form serves PlatformType::ios and other serves every other platform.
struct LinkRow {
  std::string_view user;
  bool check;  // the network is tested first
  Form ios, other;
};

// Shared by several rows below, so a change to one of these forms reaches each link that uses it.
constexpr Form kRatingReview{Page::appstore_review, "rating_appstore_id"};
constexpr Form kRatingMarket{Page::market_details, "rating_package"};
constexpr Form kDeveloperIos{Page::appstore_developer, ""};

constexpr LinkRow kLinks[] = {
    {"obj_vote", false, kRatingReview, kRatingMarket},
    {"btn_gold2000", false, kRatingReview, kRatingMarket},
    {"obj_goldfree", false, kRatingReview, kRatingMarket},
    {"obj_exit", false, {Page::appstore_review, "exit_appstore_id"}, kRatingMarket},
    {"btn_rate", true, {Page::appstore_review, "rate_button_appstore_id"}, {Page::market_details, "rate_button_package"}},
    {"obj_appmore", false, kDeveloperIos, {Page::webstore_developer, ""}},
    {"btn_appmoresql", false, kDeveloperIos, {Page::webstore_developer, ""}},
    {"btn_app", true, kDeveloperIos, {Page::market_search, ""}},
    {"obj_fanpage", false, {Page::web_fanpage, "ios_fanpage_id"}, {Page::app_fanpage, "android_fanpage_id"}},
    {"btn_fanpage", true, {Page::web_fanpage, "ios_fanpage_id"}, {Page::web_fanpage, "android_fanpage_id"}},
};

// Gives nullptr for an unknown name, which callers must test. A found row points into the constant
// table, so it stays valid.
const LinkRow* row_of(std::string_view user) {
  for (const auto& r : kLinks)
    if (r.user == user) return &r;
  return nullptr;
}

}  // namespace

// The developer pages and the market search ignore id and are built from settings alone. Values
// are joined as they stand, with no escaping, so a setting such as developer_name must already be
// in the form a URL needs.
std::string page_address(const Settings& s, Page page, const std::string& id) {
  switch (page) {
    case Page::appstore_review:
      return "http://" + s.get("appstore_host") + "/WebObjects/MZStore.woa/wa/viewContentsUserReviews?id=" + id +
             "&pageNumber=0&sortOrdering=2&type=Purple+Software&mt=8";
    case Page::market_details: return "market://details?id=" + id;
    case Page::appstore_developer:
      return "https://" + s.get("appstore_host") + "/us/artist/" + s.get("artist_slug") + "/id" + s.get("artist_id");
    case Page::webstore_developer:
      return "https://" + s.get("webstore_host") + "/store/apps/developer?id=" + s.get("developer_name");
    case Page::market_search: return "market://search?q=" + s.get("developer_name") + "&c=apps";
    case Page::web_fanpage: return "https://" + s.get("facebook_host") + "/" + id;
    case Page::app_fanpage: return "fb://profile/" + id;
    case Page::webstore_details: return "https://" + s.get("webstore_host") + "/store/apps/details?id=" + id;
  }
  // Kept outside the switch, which has no default, so that a compiler can warn when a Page value
  // lacks a case.
  return "";
}

std::string link_address(const Settings& s, PlatformType platform, std::string_view user) {
  const LinkRow* r = row_of(user);
  if (!r) return "";
  const Form& f = platform == PlatformType::ios ? r->ios : r->other;
  // Tests the setting's first character: "" means the page needs no id, and no setting is read.
  return page_address(s, f.page, *f.id_setting ? s.get(f.id_setting) : "");
}

void open_link(Game& g, std::string_view user) {
  const LinkRow* r = row_of(user);
  if (!r) return;
  Device& device = g.services().device;
  // Rows with check false skip the connection test and go straight to the device, online or not.
  if (r->check && !device.connected()) {
    Dialog d;
    d.text = kNoInternet;
    g.dialogs().open(std::move(d));
    return;
  }
  device.open_url(link_address(g.settings(), device.platform(), user));
}

// [SECTION] link buttons

namespace {
constexpr double kCaptionGap = 20;  // from an icon's lower edge to its caption's middle
constexpr Color kCream{0xF6, 0xF0, 0xE1, 255}, kNavy{0x24, 0x37, 0x5F, 255};

void centred(Game& g, double x, double y, std::string_view text, const char* font, Color c, double alpha) {
  g.draw_text(x, y, text, {.font = font, .halign = HAlign::center, .valign = VAlign::middle, .color = c, .alpha = alpha});
}

}  // namespace

// caption may be empty, which draws nothing, but not null, since its first character is read. The
// caption takes the object's alpha and so fades with it.
void caption_under(Game& g, const Object& o, const char* caption) {
  if (*caption) centred(g, o.x, o.bounds().bottom + kCaptionGap, caption, "font_small", kCream, o.alpha);
}

FrameLink::FrameLink(const char* sprite_name, const char* caption) : caption_(caption) {
  sprite = sprite_name;
  image_speed = 0;
}

void FrameLink::on_press(Game&) {
  image_index = 1;
  // Puts frame 0 back by itself in case the press ends without an on_release on this object.
  timer[0] = kPressFrames;
}

void FrameLink::on_release(Game& g) {
  image_index = 0;
  // The object's own name picks its row in kLinks, so a subclass supplies just its looks.
  open_link(g, name());
}

void FrameLink::on_timer(Game&, int t) {
  if (t == 0) image_index = 0;
}

void FrameLink::on_draw(Game& g) {
  draw_self(g);
  caption_under(g, *this, caption_);
}

obj_vote::obj_vote() : FrameLink("spr_link_rate", "ให้คะแนน") {}
obj_appmore::obj_appmore() : FrameLink("spr_link_apps", "เกมอื่น") {}

obj_fanpage::obj_fanpage() {
  sprite = "spr_link_fan";
  image_speed = 0;
}

// Opens on the press, unlike the other link buttons here, which wait for the release. No timer is
// set; the global release restores the frame wherever the pointer is let go.
void obj_fanpage::on_press(Game& g) {
  image_index = 1;
  open_link(g, kName);
}

void obj_fanpage::on_global_release(Game&) { image_index = 0; }

void obj_fanpage::on_draw(Game& g) {
  draw_self(g);
  caption_under(g, *this, "แฟนเพจ");
}

// primary affects just the label's colour, white or navy; the pill sprite is passed separately, so
// the two must be chosen to suit each other.
MenuLink::MenuLink(const char* pill, const char* icon, const char* label, bool primary)
    : icon_(icon), label_(label), primary_(primary) {
  sprite = pill;
  image_speed = 0;
}

void MenuLink::on_release(Game& g) { open_link(g, name()); }

void MenuLink::on_draw(Game& g) {
  draw_self(g);
  // The icon at the pill's left end, the label in the middle, as the menu's column lines up.
  constexpr double kIconInset = 52, kIconScale = 0.75;
  g.draw_sprite({.sprite = icon_, .x = bounds().left + kIconInset, .y = y, .scale_x = kIconScale, .scale_y = kIconScale,
                 .alpha = alpha});
  centred(g, x, y, label_, "font_ui", primary_ ? kWhite : kNavy, alpha);
}

btn_gold2000::btn_gold2000() : MenuLink("spr_menu_primary", "spr_link_rate", "ให้คะแนนเกม", true) {}
btn_appmoresql::btn_appmoresql() : MenuLink("spr_menu_outline", "spr_link_apps", "เกมอื่นของเรา", false) {}

// The link button without a pressed frame: it sets no image_index and needs no timer.
PlainLink::PlainLink(const char* sprite_name, const char* caption) : caption_(caption) {
  sprite = sprite_name;
  image_speed = 0;
}

void PlainLink::on_release(Game& g) { open_link(g, name()); }

void PlainLink::on_draw(Game& g) {
  draw_self(g);
  caption_under(g, *this, caption_);
}

btn_rate::btn_rate() : PlainLink("spr_link_rate", "ให้คะแนน") {}
btn_app::btn_app() : PlainLink("spr_link_apps", "เกมอื่น") {}
btn_fanpage::btn_fanpage() : PlainLink("spr_link_fan", "แฟนเพจ") {}

// [SECTION] the rating prompt

void obj_goldfree::on_create(Game& g) {
  // The Thai level whatever the language; the paid flag is not asked here, so the question
  // comes again at every such level.
  const double lv = getlv(g.ini());
  // Asks at 50, 100, 150 and so on. The first test also keeps out level 0, whose remainder is 0 as
  // well.
  if (lv <= 40 || std::fmod(lv, 50) != 0) return;
  Dialog d;
  d.kind = DialogKind::native;
  d.title = "Quillaro";
  d.text = "ให้คะแนน+สองพันทอง";
  d.buttons = {"ไม่", "ให้คะแนน!"};
  g.dialogs().open(std::move(d));
}

void obj_goldfree::on_dialog(Game& g, const DialogReply& r) {
  if (r.type != "question2_result" || r.result != 0) return;
  // On iOS no timer starts, so there the link opens without the gold.
  if (g.services().device.platform() != PlatformType::ios) timer[0] = kRewardFrames;
  open_link(g, kName);
}

void obj_goldfree::on_timer(Game& g, int t) {
  // The vote flag makes the reward a one-time one: it is set once the gold is added, so a later
  // prompt still opens the link but adds nothing.
  if (t != 0 || get_vote(g.ini()) != 0) return;
  // A save without gold reads as 0 and ends up with kReward.
  save_write(g.ini(), "gold", save_read(g.ini(), "gold", 0) + kReward);
  set_vote(g.ini(), 1);
}

// A new link class belongs here and also needs a row in kLinks under its name, or its button opens
// nothing.
void add_link_objects(Catalog& c) {
  c.add_object<obj_vote>();
  c.add_object<obj_appmore>();
  c.add_object<obj_fanpage>();
  c.add_object<btn_gold2000>();
  c.add_object<btn_appmoresql>();
  c.add_object<btn_rate>();
  c.add_object<btn_app>();
  c.add_object<btn_fanpage>();
  c.add_object<obj_goldfree>();
}

}  // namespace q
