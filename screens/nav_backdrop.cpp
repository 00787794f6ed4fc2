#include "screens/nav_backdrop.h"

#include <string_view>

#include "runtime/game.h"
#include "screens/look.h"

namespace q {
namespace {

// What a screen shows besides its objects. Texts may hold "#" for a new line.
struct ScreenLook {
  std::string_view room;
  double logo_y;              // where the game's logo card stands above the title; 0 for none
  std::string_view title;     // in the title font, near the top (or under the logo)
  std::string_view subtitle;  // under the title
  bool panel;                 // the cream panel in the middle, holding `note`
  std::string_view note;
  std::string_view caption;   // small print under the start button (room1)
};

constexpr ScreenLook kLooks[] = {
    {"room_start", 0, "", "", false, "", ""},
    // Home keeps the band under its tagline for the top three players.
    {"room1", 214, look::kName, look::kTagline, false, "", "แตะเพื่อเริ่มเล่น"},
    {"room_map", 0, "", "", false, "", ""},
    {"room_rank", 0, "อันดับผู้เล่น", "ผู้เล่นที่ผ่านด่านได้มากที่สุด", false, "", ""},
    {"room_quiz", 0, "ส่งโจทย์ของคุณ", "คำตอบหนึ่งคำ กับคำใบ้สามข้อ", false, "", ""},
    {"room_exit", 296, "ขอบคุณที่เล่น", "แล้วพบกันใหม่", false, "", ""},
};

constexpr double kTitleUnderLogo = 176, kTitleY = 112, kSubtitleGap = 56;
constexpr double kPanelY = 504, kCaptionY = 848;

const ScreenLook* look_of(std::string_view room) {
  for (const auto& l : kLooks)
    if (l.room == room) return &l;
  return nullptr;
}

void sprite_at(Game& g, const char* name, double x, double y) {
  SpriteDraw d;
  d.sprite = name;
  d.x = x, d.y = y;
  g.draw_sprite(d);
}

}  // namespace

void obj_nav_backdrop::on_draw(Game& g) {
  sprite_at(g, "spr_backdrop", 0, 0);
  const ScreenLook* l = look_of(g.room());
  if (!l) return;
  const double mid = g.room_width() / 2.0;
  if (l->logo_y > 0) sprite_at(g, "spr_logo", mid, l->logo_y);
  const double title_y = l->logo_y > 0 ? l->logo_y + kTitleUnderLogo : kTitleY;
  if (!l->title.empty()) look::centred(g, mid, title_y, l->title, "font_game", kWhite);
  if (!l->subtitle.empty()) look::centred(g, mid, title_y + kSubtitleGap, l->subtitle, "font_ui", look::kCream);
  if (l->panel) {
    sprite_at(g, "spr_nav_panel", mid, kPanelY);
    look::panel_text(g, mid, kPanelY, l->note, "font_ui", 48, 480);
  }
  if (!l->caption.empty()) look::centred(g, mid, kCaptionY, l->caption, "font_small", look::kCream);
}

}  // namespace q
