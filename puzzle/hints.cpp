/*
 * Runs the paid hints and the notice for short gold. HintButton::on_release does the shared checks
 * and then calls the button's own act, which changes the board through the controller and makes
 * the setgold call itself. That lets a hint that achieves nothing end without reaching setgold.
 */
#include "puzzle/hints.h"

#include "puzzle/completion.h"
#include "puzzle/obj_control.h"
#include "puzzle/tiles.h"
#include "runtime/game.h"
#include "store/save_store.h"

namespace q {

void HintButton::on_release(Game& g) {
  if (sound_on(g)) g.play_sound("glod_m");
  obj_control* c = g.find<obj_control>();
  // A solved board stops here, after the click sound but before the gold is looked at, so no
  // notice appears either.
  if (!c || c->game_s == 1) return;
  if (getgold(g.ini()) < cost_) {
    g.create<no_gold>(g.room_width() / 2.0, g.room_height() / 2.0);
    return;
  }
  act(g, *c);
}

void HintButton::on_draw(Game& g) {
  draw_self(g);
  // The price sits on the plate at the bottom of the button, after its coin, inside it.
  TextStyle st{.font = "font_small", .halign = HAlign::center, .valign = VAlign::middle, .color = kWhite, .alpha = alpha};
  g.draw_text(x + kPriceX, y + kPriceY, std::to_string(cost_), st);
}

// Does by hand what obj_key::on_press does for a free slot, but picks the key by its text. If no
// key at home carries the unit, for example because it sits in a wrong slot, the method returns
// before setgold.
void help1::act(Game& g, obj_control& c) {
  for (int k = 0; k < c.numbers; ++k) {
    obj_aws& slot = *c.aws[k];
    if (slot.on != 0) continue;
    // Only this first empty slot is tried; a later one never is.
    for (obj_key* key : c.show) {
      if (key->on != 0 || key->key != slot.key) continue;
      key->x = slot.x;
      key->y = slot.y;
      key->on = 1;
      key->pos_key = k;
      key->filled = ++c.fills;
      // Makes the controller forget the key last typed, so the next character starts a new
      // cluster.
      ++c.moves;
      slot.on = 1;
      slot.keyword = key->key;
      setgold(g.ini(), cost());
      return;
    }
    return;
  }
}

void help2::act(Game& g, obj_control& c) {
  for (obj_key* key : c.show) {
    bool needed = false;
    // Revealed slots have an empty key, so a letter that appears only in them counts as not needed
    // and is blanked.
    for (int k = 0; k < c.numbers && !needed; ++k) needed = c.aws[k]->key == key->key;
    if (!needed) key->key = "";
  }
  g.destroy(*this);
  setgold(g.ini(), cost());
}

void help3::act(Game& g, obj_control& c) {
  g.create<btn_win>(g.room_width() / 2.0, 336);
  // Keeps the controller's on_step from running its solve test and creating a second banner.
  c.game_s = 1;
  setgold(g.ini(), cost());
}

void no_gold::on_create(Game& g) {
  g.play_sound("pal_m");
  timer[0] = kLife;
}

void no_gold::on_timer(Game& g, int t) {
  if (t == 0) g.destroy(*this);
}

// The life timer doubles as the fade: from 8 frames upward the notice is solid, and at 4 it is
// drawn with alpha 0.5.
void no_gold::on_draw_end(Game& g) {
  const double cx = g.room_width() / 2.0, cy = g.room_height() / 2.0;
  // Fades over its last frames, so overlapping notices read as one flash each.
  double fade = timer[0] > 0 && timer[0] < 8 ? timer[0] / 8.0 : 1.0;
  g.draw_sprite({.sprite = "sprite15", .frame = 0, .x = cx, .y = cy, .alpha = fade});
  TextStyle st{.font = "font_ui", .halign = HAlign::center, .valign = VAlign::top, .color = kWhite, .alpha = fade};
  g.draw_text(cx, cy + 40, g.globals().land == "th" ? "เหรียญไม่พอ" : "Not enough gold", st);
}

}  // namespace q
