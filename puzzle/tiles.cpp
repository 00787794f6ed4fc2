/*
 * Moves keys between their home and the answer slots, and draws the tiles and clues. A press on a
 * key updates the key, its slot and the controller's counters together; the solve test reads the
 * slots, while Backspace and typing rely on the counters. Whatever moves a key must keep all three
 * in step.
 */
#include "puzzle/tiles.h"

#include "puzzle/obj_control.h"
#include "puzzle/text.h"
#include "runtime/game.h"
#include "store/save_store.h"

namespace q {

// A screen without an object12 counts as silent.
bool sound_on(Game& g) {
  const object12* s = g.find<object12>();
  return s && s->game_s == 1;
}

// [obj_key]

void obj_key::on_create(Game&) {
  // Home is wherever the key was created, so build must create it at its grid position.
  dx = x;
  dy = y;
}

void obj_key::on_press(Game& g) {
  if (sound_on(g)) g.play_sound("sound0");
  obj_control* c = g.find<obj_control>();
  if (!c) return;
  // Counted even when no slot is free, so any press ends a cluster being typed unless press_typed
  // records the new count.
  ++c->moves;
  if (on == 0) {
    for (int k = 0; k < c->numbers; ++k) {
      obj_aws& slot = *c->aws[k];
      // Skips revealed slots as well as taken ones. With slots 0 to 2 filled, sending the key in
      // slot 1 home makes the next press fill slot 1, not slot 3.
      if (slot.on != 0) continue;
      x = slot.x;
      y = slot.y;
      slot.on = 1;
      slot.keyword = key;
      on = 1;
      pos_key = k;
      filled = ++c->fills;
      return;
    }
    return;  // every slot taken: the key stays home
  }
  if (pos_key >= 0 && pos_key < int(c->aws.size())) {
    // The slot is released through pos_key before the key goes home; otherwise it would stay taken
    // with no key in it.
    c->aws[pos_key]->on = 0;
    c->aws[pos_key]->keyword = "";
  }
  on = 0;
  x = dx;
  y = dy;
}

void obj_key::on_draw(Game& g) {
  if (key.empty() && !sprite.empty()) {
    // Blanked by the hint: a greyed tile with nothing on it, so it reads as out of play.
    SpriteDraw d = self_draw();
    // Multiplied rather than set, so any transparency the tile already has is kept.
    d.alpha *= kBlankAlpha;
    d.blend = kBlankTint;
    g.draw_sprite(d);
    return;
  }
  draw_self(g);
  draw_tile_text(g, x, y, key, "font_key");
}

void obj_key::fields(Json& j) const {
  j["key"] = key;
  j["on"] = on;
  j["pos_key"] = pos_key;
  j["dx"] = dx;
  j["dy"] = dy;
}

// [obj_aws]

void obj_aws::on_draw(Game& g) {
  draw_self(g);
  draw_tile_text(g, x, y, txt, "font_game");
}

void obj_aws::fields(Json& j) const {
  j["key"] = key;
  j["keyword"] = keyword;
  j["on"] = on;
  j["txt"] = txt;
}

// [obj_text]

void obj_text::on_draw(Game& g) {
  draw_self(g);
  const obj_control* c = g.find<obj_control>();
  // Once the board is solved the panel stays and only the clues go.
  if (c && c->game_s == 1) return;
  TextStyle st{.font = "font_clue", .halign = HAlign::center, .valign = VAlign::top, .line_sep = 93, .wrap_width = 400};
  draw_shadowed_text(g, x, y - 30, game_lvquz(g, *levels_), st);
}

// [object12]

void object12::on_create(Game& g) {
  // Each creation turns sound back on and stores that, whatever was saved before.
  game_s = 1;
  set_sound(g.ini(), 1);
  image_index = 0;
  image_speed = 0;
}

void object12::fields(Json& j) const { j["game_s"] = game_s; }

}  // namespace q
