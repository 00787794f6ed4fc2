/*
 * Plays out the end of a level. Creating btn_win clears the shared ef flag, places the coins and
 * books the level; releasing it sets ef, which sends the coins upward while the banner slides
 * down. Each coin pays when it leaves the screen, and the banner's timer then loads room0.
 */
#include "puzzle/completion.h"

#include "puzzle/text.h"
#include "runtime/game.h"
#include "store/save_store.h"

namespace q {

// [btn_win]

void btn_win::on_create(Game& g) {
  Globals& v = g.globals();
  // Tested before the count goes up, so values 0, 5 and 10 bring the advert and the four between
  // do not.
  if (v.adspop % 5 == 0) g.create("ads_video", x, y);
  v.adspop += 1;
  // Must be 0 before the player touches the banner, or a 1 left by an earlier win would send the
  // new coins off at once.
  v.ef = 0;
  slide = 0;
  g.create<ef_gold>(x - 170, y - 30);
  g.create<ef_gold>(x - 160, y - 25);
  g.create<ef_gold>(x - 150, y - 20);
  // The level is booked now, before any touch: leaving the screen keeps it.
  const std::string key = v.land == "th" ? "lv" : "lv_en";
  save_write(g.ini(), key, save_read(g.ini(), key, 0) + 1);
}

void btn_win::on_step(Game&) {
  if (slide == 1) y += kSlideStep;
}

void btn_win::on_release(Game& g) {
  g.globals().ef = 1;
  timer[0] = kLeaveFrames;
  slide = 1;
}

void btn_win::on_timer(Game& g, int t) {
  if (t == 0) g.goto_room("room0");
}

void btn_win::on_draw(Game& g) {
  draw_self(g);
  const bool th = g.globals().land == "th";
  // The words stand right of the coin pile, which sits at the banner's left end.
  TextStyle title{.font = "font_game", .halign = HAlign::center, .valign = VAlign::top, .color = Color{0x24, 0x37, 0x5F, 255}};
  g.draw_text(x + 56, y - 64, th ? "ถูกต้อง!" : "Correct!", title);
  TextStyle reward{.font = "font_ui", .halign = HAlign::center, .valign = VAlign::top, .color = Color{0xC8, 0x95, 0x2B, 255}};
  g.draw_text(x + 56, y - 2, "+30", reward);
  TextStyle hint{.font = "font_small", .halign = HAlign::center, .valign = VAlign::top, .color = Color{0x5A, 0x6B, 0x8C, 255}};
  if (slide == 0) g.draw_text(x + 56, y + 44, th ? "แตะเพื่อเก็บเหรียญ" : "Tap to collect", hint);
}

void btn_win::fields(Json& j) const { j["slide"] = slide; }

// [ef_gold]

void ef_gold::on_step(Game& g) {
  // The speed builds up by a fresh random amount each frame, so the coins accelerate and drift
  // apart.
  if (g.globals().ef == 1) vspeed -= g.random().random(5);
}

bool ef_gold::busy(const Game& g) const { return g.globals().ef == 1; }

void ef_gold::on_outside(Game& g) {
  g.play_sound("glod_m");
  // Three coins of 10 make up the +30 on the banner.
  save_write(g.ini(), "gold", save_read(g.ini(), "gold", 0) + kWorth);
  g.destroy(*this);
}

// [object50]

void object50::on_timer(Game&, int t) {
  if (t != 0) return;
  angle -= 1;
  // Rearmed on each firing, since on_create sets only the first one.
  timer[0] = 10;
}

}  // namespace q
