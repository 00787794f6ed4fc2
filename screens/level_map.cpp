/*
 * Builds one page of the level map and turns taps into a move to the game screen or to another
 * page. The controller creates the tiles from the shared `page`, and each tile compares its `num`
 * with the level from getlv both when drawn and when released. Page buttons change `page` and
 * restart the room, so the next layout reads the new value. `checksf` is cleared at each layout,
 * so the highlight is created once per layout although drawing repeats.
 */
#include "screens/level_map.h"

#include <string>

#include "runtime/game.h"
#include "screens/look.h"
#include "store/save_store.h"

namespace q {
namespace {
constexpr double kButtonY = 32, kNextX = 490, kPrevX = 20;
constexpr double kNumberRise = 35;  // the number's middle above the tile's position
constexpr double kHeadingY = 64;
}  // namespace

// [obj_control_map]

void obj_control_map::on_create(Game& g) {
  Globals& v = g.globals();
  v.checksf = 0;
  // A button exists only where there is a page to turn to; MapPageButton itself does no range
  // check.
  if (v.page < kPages - 1) g.create<btn_map_next>(kNextX, kButtonY);
  if (v.page > 0) g.create<btn_map_prevoid>(kPrevX, kButtonY);
  const int first = kPerPage * v.page;
  // Page 2 starts at 40, so column 1, row 3 gets level 48 at (235, 665).
  for (int c = 0; c < kColumns; ++c)
    for (int r = 0; r < kRows; ++r)
      g.create<btn_map>(kLeft + kStep * c, kTop + kStep * r).num = first + kRows * c + r;
}

void obj_control_map::on_draw(Game& g) {
  const std::string heading = "หน้า " + std::to_string(g.globals().page + 1) + " / " + std::to_string(kPages);
  look::centred(g, g.room_width() / 2.0, kHeadingY, heading, "font_ui", kWhite);
}

// [btn_map]

btn_map::btn_map() {
  sprite = "spr_btn_map";
  image_speed = 0;
}

void btn_map::on_draw(Game& g) {
  const double lv = getlv(g.ini());
  const bool locked = num > lv;
  image_index = locked ? 1 : 0;
  draw_self(g);
  if (locked) return;
  Globals& v = g.globals();
  if (num == lv && v.checksf == 0) {
    g.create<ef_se>(x, y);
    v.checksf = 1;
  }
  look::outlined(g, x, y - kNumberRise, std::to_string(num), "font1");
}

void btn_map::on_press(Game&) {
  // Taken before the scale changes, so a release near the rim of the full-size tile still counts.
  pressed_bounds_ = bounds();
  pressed_ = true;
  scale = 0.9;
}

void btn_map::on_release(Game&) { released_over_ = true; }

void btn_map::on_global_release(Game& g) {
  scale = 1;
  const bool over = released_over_ || (pressed_ && pressed_bounds_.contains(g.release_x() + g.view_left,
                                                                             g.release_y() + g.view_top));
  pressed_ = released_over_ = false;
  if (!over) return;
  // The click also sounds for a locked tile, as the level is checked after it.
  g.play_sound("sound0");
  // Every open tile leads to the level in play of the current language, not to its own number.
  if (num <= getlv(g.ini())) g.goto_room("room0");
}

// [Page buttons]

MapPageButton::MapPageButton(const char* sprite_name, int step) : step_(step) {
  sprite = sprite_name;
  image_speed = 0;
}

void MapPageButton::on_press(Game&) { alpha = 0.8; }
void MapPageButton::on_global_release(Game&) { alpha = 1; }

void MapPageButton::on_release(Game& g) {
  g.play_sound("sound0");
  g.globals().page += step_;
  g.restart_room();
}

}  // namespace q
