/*
 * Runs the start-up wait on timer 0 alone: on_create sets it, on_draw reads it as progress and
 * on_timer changes the room.
 */
#include "screens/ads_con.h"

#include <algorithm>

#include "runtime/game.h"
#include "screens/look.h"

namespace q {

void ads_con::on_create(Game& g) {
  Globals& v = g.globals();
  v.land = "en";
  v.adspop = 1;
  v.fac_id = "";
  v.name = "";
  v.Auth = 0;
  g.services().ads.start(g.settings().get("ad_app_key"));
  timer[0] = kWait;
}

void ads_con::on_timer(Game& g, int t) {
  if (t == 0) g.goto_room("room1");
}

void ads_con::on_draw(Game& g) {
  draw_self(g);
  look::centred(g, x, y + 176, look::kName, "font_game", kWhite);
  look::centred(g, x, y + 232, look::kTagline, "font_ui", look::kCream);
  constexpr double kBarHalf = 160, kBarY = 400, kBarH = 16;
  // With 55 frames left this is 165 / 220 = 0.75; a timer at 0 or stopped at -1 shows a full bar.
  const double done = timer[0] > 0 ? double(kWait - timer[0]) / kWait : 1.0;
  Renderer& r = g.services().renderer;
  const double left = x - kBarHalf - g.view_left, top = y + kBarY - g.view_top;
  r.round_rect(left, top, left + 2 * kBarHalf, top + kBarH, kBarH / 2, look::kNavy);
  // Never narrower than its two rounded ends, 16 px together.
  r.round_rect(left, top, left + std::max(kBarH, 2 * kBarHalf * done), top + kBarH, kBarH / 2, look::kGold);
}

}  // namespace q
