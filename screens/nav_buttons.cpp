#include "screens/nav_buttons.h"

#include "runtime/game.h"
#include "screens/look.h"

namespace q {
namespace {
constexpr const char* kPlay = "spr_nav_play";  // the coral pill of the moves into the game
constexpr const char* kPill = "spr_nav_pill";  // the green pill of the other moves
constexpr const char* kHome = "spr_nav_home";  // the round house of the home buttons
constexpr double kCaptionGap = 24;             // from the icon's lower edge to the caption's middle
}  // namespace

// [NavButton]

NavButton::NavButton(const Look& look) : look_(look) {
  sprite = look.sprite;
  image_speed = 0;
}

void NavButton::on_press(Game&) {
  if (look_.press_alpha > 0) alpha = look_.press_alpha;
}

void NavButton::on_global_release(Game&) {
  if (look_.press_alpha > 0) alpha = 1;
}

void NavButton::on_release(Game& g) {
  if (look_.click) g.play_sound("sound0");
  act(g);
}

void NavButton::on_draw(Game& g) {
  draw_self(g);
  if (!*look_.label) return;
  if (look_.label_below)
    look::centred(g, x, bounds().bottom + kCaptionGap, look_.label, "font_small", look::kCream, alpha);
  else
    look::centred(g, x, y, look_.label, "font_ui", kWhite, alpha);
}

// [The moves]

btn_next::btn_next() : NavButton({kPlay, 0.7, true, "เล่นต่อ", false}) {}
void btn_next::on_create(Game& g) { g.globals().page = 0; }
void btn_next::act(Game& g) { g.goto_room("room0"); }

btn_go_game::btn_go_game() : NavButton({kPlay, 0.7, true, "เล่นต่อ", false}) {}
void btn_go_game::act(Game& g) { g.goto_room("room0"); }

btn_quiz::btn_quiz() : NavButton({kPill, 0.8, false, "ส่งโจทย์", false}) {}
void btn_quiz::act(Game& g) { g.goto_room("room_quiz"); }

object69::object69() : NavButton({kPill, 0.7, true, "อันดับ", false}) {}
void object69::act(Game& g) { g.goto_room("room_rank"); }

obj_rerank::obj_rerank() : NavButton({kPill, 0.7, true, "โหลดใหม่", false}) {}
void obj_rerank::act(Game& g) { g.restart_room(); }

obj_main::obj_main() : NavButton({kHome, 0.8, false, "หน้าแรก", true}) {}
void obj_main::act(Game& g) { g.goto_room("room1"); }

object16::object16() : NavButton({kHome, 0, false, "หน้าแรก", true}) {}
void object16::act(Game& g) { g.goto_room("room1"); }

object40::object40() : NavButton({"spr_object40", 0.8, true, "", false}) {}
void object40::on_press(Game& g) {
  NavButton::on_press(g);
  g.play_sound("sound0");
  act(g);
}
void object40::act(Game& g) { g.goto_room("room1"); }

// [btn_lang]

namespace {
int lang_frame(const Game& g) { return g.globals().land == "en" ? 0 : 1; }
}  // namespace

btn_lang::btn_lang() : NavButton({"spr_btn_lang", 0.5, false, "", false}) {}

// The frame is set here too, so the first drawing of a new screen already shows the language.
void btn_lang::on_create(Game& g) { image_index = lang_frame(g); }
void btn_lang::on_step(Game& g) { image_index = lang_frame(g); }
bool btn_lang::busy(const Game& g) const { return image_index != lang_frame(g); }

void btn_lang::on_draw(Game& g) {
  draw_self(g);
  // The half under the cream knob carries the language in force, in navy.
  const bool thai = frame() == 1;
  const Bounds b = bounds();
  const double quarter = (b.right - b.left) / 4, mid_y = (b.top + b.bottom) / 2;
  look::centred(g, b.left + quarter, mid_y, "ไทย", "font_small", thai ? look::kNavy : look::kCream, alpha);
  look::centred(g, b.right - quarter, mid_y, "EN", "font_small", thai ? look::kCream : look::kNavy, alpha);
}

void btn_lang::act(Game& g) {
  Globals& v = g.globals();
  v.land = v.land == "en" ? "th" : "en";
  // Only the game screen is built from the language; elsewhere it applies on the next entry.
  if (g.room() == "room0") g.restart_room();
}

// [goto_room]

void goto_room::on_create(Game&) { timer[0] = kWait; }

void goto_room::on_timer(Game& g, int t) {
  if (t == 0) g.goto_next_room();
}

void goto_room::on_draw(Game& g) {
  SpriteDraw logo;
  logo.sprite = "spr_logo";
  logo.x = x, logo.y = y - 128;
  g.draw_sprite(logo);
  look::centred(g, x, y + 72, "กำลังโหลด", "font_ui", look::kCream);
  // Three dots light up in turn while the timer runs.
  const int lit = ((kWait - timer[0]) / 5) % 3;
  for (int i = 0; i < 3; ++i) {
    SpriteDraw dot;
    dot.sprite = "spr_nav_dot";
    dot.x = x + 32 * (i - 1), dot.y = y + 136;
    dot.alpha = i == lit ? 1 : 0.35;
    g.draw_sprite(dot);
  }
}

// [Direct drawing]

void switch_to_direct_draw(Game& g) {
  g.services().renderer.set_direct_draw();
}

void obj_device::on_create(Game& g) { switch_to_direct_draw(g); }

}  // namespace q
