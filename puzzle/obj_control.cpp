#include "puzzle/obj_control.h"

#include <algorithm>
#include <cmath>

#include "puzzle/board.h"
#include "puzzle/completion.h"
#include "puzzle/tiles.h"
#include "runtime/game.h"
#include "store/save_store.h"

namespace q {
namespace {
constexpr std::pair<int, int> kDiagonals[4] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
// Clamped before the cast: a value past what long long holds would be undefined, and the chip
// is wide enough for the longest number the store keeps.
std::string whole(double v) {
  if (std::isnan(v)) v = 0;
  return std::to_string(static_cast<long long>(std::floor(std::clamp(v, -IniStore::kLargest, IniStore::kLargest))));
}
}  // namespace

void obj_control::on_create(Game& g) {
  // Quick taps on keys must stay presses, never a secondary-button click.
  g.services().device.set_double_tap_as_right_click(false);
  game_s = 0;
  if (g.globals().land == "th")
    control_game_th(g, *this);
  else
    control_game_en(g, *this);
}

void obj_control::on_step(Game& g) {
  if (game_s != 0) return;
  for (int k = 0; k < numbers; ++k)
    if (aws[k]->key != aws[k]->keyword) return;
  g.play_sound("win_m");
  g.create<btn_win>(g.room_width() / 2.0, g.room_height() / 2.0);
  game_s = 1;
}

void obj_control::on_draw(Game& g) {
  IniStore& s = g.ini();
  const double c = g.room_width() / 2.0;
  // The plates under the numbers; the numbers themselves are read from the store every frame.
  g.draw_sprite({.sprite = "spr_gold_hud", .x = 104, .y = 0});
  g.draw_sprite({.sprite = "spr_lv_hud", .x = c, .y = 580});

  TextStyle gold{.font = "font_gold", .halign = HAlign::left, .valign = VAlign::top, .color = kBlack};
  TextStyle label{.font = "font3", .halign = HAlign::center, .valign = VAlign::top, .color = kBlack};
  const std::string money = whole(getgold(s));
  const std::string lv = "lv " + whole(g.globals().land == "en" ? getlv_en(s) : getlv(s));
  // Both outlines first, then both white faces.
  for (auto [dx, dy] : kDiagonals) g.draw_text(110 + dx, dy, money, gold);
  for (auto [dx, dy] : kDiagonals) g.draw_text(c + dx, 580 + dy, lv, label);
  gold.color = label.color = kWhite;
  g.draw_text(110, 0, money, gold);
  g.draw_text(c, 580, lv, label);
}

void obj_control::fields(Json& j) const {
  j["game_s"] = game_s;
  j["numbers"] = numbers;
  j["array"] = array;
}

}  // namespace q
