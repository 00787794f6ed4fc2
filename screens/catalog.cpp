#include "screens/catalog.h"

#include "puzzle/rooms.h"
#include "screens/ads_con.h"
#include "screens/nav_backdrop.h"
#include "screens/level_map.h"
#include "screens/nav_buttons.h"
#include "store/objects.h"

namespace q {

void add_screen_objects(Catalog& c) {
  c.add_object<ads_con>();
  c.add_object<obj_nav_backdrop>();
  c.add_object<btn_next>();
  c.add_object<btn_go_game>();
  c.add_object<btn_quiz>();
  c.add_object<object69>();
  c.add_object<obj_rerank>();
  c.add_object<object40>();
  c.add_object<obj_main>();
  c.add_object<object16>();
  c.add_object<btn_lang>();
  c.add_object<goto_room>();
  c.add_object<obj_device>();
  c.add_object<obj_control_map>();
  c.add_object<btn_map>();
  c.add_object<btn_map_next>();
  c.add_object<btn_map_prevoid>();
  c.add_object<ef_se>();
}

namespace {
// The bottom row of the screens other than the game: home at the left, play beside it; the
// last ~100 px stay free for a banner.
constexpr double kRowY = 968, kHomeX = 80, kPlayX = 384;
// A short loading look that moves on by itself: how start reaches the map through the order.
const std::vector<Placement> kPassThrough = {{"obj_nav_backdrop", 0, 0}, {"goto_room", 320, 568}};
}  // namespace

// The screen order. Start-up, then home; the start button moves on through room2 and room4,
// which no move names, to the map; the rest are entered by name.
Catalog game_catalog() {
  Catalog c;
  add_store_objects(c);
  add_screen_objects(c);
  add_puzzle_objects(c);
  c.add_room({"room_start", {{"ads_con", 320, 480}, {"obj_device", 0, 0}, {"obj_nav_backdrop", 0, 0}}, nullptr});
  c.add_room({"room1",
              {{"object9", 320, 760},
               {"obj_nav_backdrop", 0, 0},
               {"btn_lang", 568, 32},
               {"object69", 176, 936},
               {"btn_quiz", 464, 936}},
              nullptr});
  c.add_room({"room2", kPassThrough, nullptr});
  c.add_room({"room4", kPassThrough, switch_to_direct_draw});
  c.add_room({"room_map",
              {{"obj_nav_backdrop", 0, 0},
               {"obj_control_map", 0, 0},
               {"object16", kHomeX, kRowY},
               {"btn_go_game", kPlayX, kRowY}},
              nullptr});
  Room room0 = make_room0();
  room0.objects.push_back({"object40", 416, 32});
  c.add_room(std::move(room0));
  c.add_room(make_room3());
  c.add_room({"room_rank",
              {{"obj_nav_backdrop", 0, 0},
               {"obj_rerank", 320, 840},
               {"obj_main", kHomeX, kRowY},
               {"btn_next", kPlayX, kRowY}},
              nullptr});
  c.add_room({"room_quiz",
              {{"obj_nav_backdrop", 0, 0}, {"obj_main", kHomeX, kRowY}, {"btn_go_game", kPlayX, kRowY}},
              nullptr});
  c.add_room({"room_exit", {{"obj_nav_backdrop", 0, 0}}, nullptr});
  return c;
}

}  // namespace q
