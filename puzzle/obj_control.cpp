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

bool obj_control::solved() const {
  for (int k = 0; k < numbers; ++k)
    if (aws[k]->key != aws[k]->keyword) return false;
  return true;
}

bool obj_control::busy(const Game&) const { return game_s == 0 && solved(); }

void obj_control::on_step(Game& g) {
  if (game_s != 0 || !solved()) return;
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

void obj_control::on_key(Game& g, const TypedKey& k) {
  if (k.kind == TypedKey::Kind::enter) {
    if (btn_win* banner = g.find<btn_win>()) banner->on_release(g);
    return;
  }
  if (k.kind == TypedKey::Kind::backspace) {
    obj_key* latest = nullptr;
    for (obj_key* key : show)
      if (key->alive() && key->on == 1 && (!latest || key->filled > latest->filled)) latest = key;
    if (latest) latest->on_press(g);
    return;
  }
  std::string typed = k.text;
  if (typed.size() == 1 && typed[0] >= 'A' && typed[0] <= 'Z') typed[0] = char(typed[0] - 'A' + 'a');  // caps lock
  if (typed.empty()) return;
  // A Thai cluster is typed a character at a time. When what was typed for the key just
  // pressed, followed by this character, is exactly a key at home, that key takes the first
  // one's place (ล then ุ gives ลุ, though ล is at home too). A key that already holds it
  // stays (ล put ลุ in the slot, since no ล was at home; the ุ is part of it), and else one
  // that begins with it takes the place (ฆ then ุ reaches ฆุ่ where no ฆุ is at home).
  if (obj_key* last = typed_key()) {
    const std::string extended = typed_text_ + typed;
    if (last->key.rfind(extended, 0) == 0) {
      typed_text_ = extended;
      return;
    }
    if (obj_key* cluster = home_key(extended, true)) {
      last->on_press(g);
      press_typed(g, cluster, extended);
      return;
    }
  }
  // Otherwise the character starts a cluster: the key that is exactly it, else the first that
  // begins with it.
  press_typed(g, home_key(typed, true), typed);
}

obj_key* obj_control::home_key(const std::string& text, bool or_prefix) const {
  obj_key* prefixed = nullptr;
  for (obj_key* key : show) {
    if (!key->alive() || key->on != 0) continue;
    if (key->key == text) return key;
    if (or_prefix && !prefixed && key->key.size() > text.size() && key->key.compare(0, text.size(), text) == 0)
      prefixed = key;
  }
  return prefixed;
}

obj_key* obj_control::typed_key() const {
  if (typed_ == 0 || typed_ > show.size() || moves != typed_moves_) return nullptr;
  obj_key* key = show[typed_ - 1];
  return key->alive() && key->on == 1 && !key->key.empty() ? key : nullptr;
}

void obj_control::press_typed(Game& g, obj_key* key, const std::string& typed) {
  typed_ = 0;
  if (!key) return;
  key->on_press(g);
  if (key->on != 1) return;  // no slot was free: nothing to build on
  for (std::size_t i = 0; i < show.size(); ++i)
    if (show[i] == key) typed_ = i + 1;
  typed_text_ = typed;
  typed_moves_ = moves;
}

void obj_control::fields(Json& j) const {
  j["game_s"] = game_s;
  j["numbers"] = numbers;
  j["array"] = array;
}

}  // namespace q
