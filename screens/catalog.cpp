#include "screens/catalog.h"

#include "online/objects.h"
#include "outreach/ads.h"
#include "outreach/links.h"
#include "outreach/share.h"
#include "puzzle/rooms.h"
#include "screens/ads_con.h"
#include "screens/nav_backdrop.h"
#include "screens/level_map.h"
#include "screens/menu.h"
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
  c.add_object<obj_menu>();
  c.add_object<obj_bggame01>();
  c.add_object<obj_exit>();
  c.add_object<btn_exit>();
  c.add_object<obj_out_ads>();
}

namespace {
// The bottom row of the screens other than the game: home at the left, play beside it; the
// last ~100 px stay free for a banner.
constexpr double kRowY = 968, kHomeX = 80, kPlayX = 384;
// A short loading look that moves on by itself: how start reaches the map through the order.
const std::vector<Placement> kPassThrough = {{"obj_nav_backdrop", 0, 0}, {"goto_room", 320, 568}};
// The back key asks whether to leave wherever the player can linger, except on the game
// screen, where each opening of the menu brings its own.
const Placement kBackKey = {"obj_exit", 0, 0};
const Placement kBanner = {"ads_banner", 0, 0};

// The game screen's background is the one the menu keeps on view.
void use_menu_background(Room& room) {
  for (Placement& p : room.objects)
    if (p.object == "obj_backdrop") p.object = obj_bggame01::kName;
}
}  // namespace

std::vector<std::string> first_screen_art() { return {"spr_backdrop", "spr_logo"}; }

// The screen order. Start-up, then home; the start button moves on through room2 and room4,
// which no move names, to the map; the rest are entered by name.
Catalog game_catalog() {
  Catalog c;
  add_store_objects(c);
  add_screen_objects(c);
  add_ads_objects(c);
  add_link_objects(c);
  add_puzzle_objects(c);
  add_online_objects(c);
  add_share_objects(c);
  c.add_room({"room_start", {{"ads_con", 320, 480}, {"obj_device", 0, 0}, {"obj_nav_backdrop", 0, 0}, kBackKey}, nullptr});
  c.add_room({"room1",
              {{"object9", 320, 760},
               {"obj_nav_backdrop", 0, 0},
               {"btn_lang", 568, 32},
               {"object69", 176, 936},
               {"btn_quiz", 464, 936},
               {"obj_vote", 48, 40},
               {"obj_appmore", 128, 40},
               {"obj_fanpage", 208, 40},
               {"con_showrank2", 44, 476},  // the top three, between the tagline and the start button
               {"game_center", 304, 40},  // the platform leaderboard; obj_rank stays on iOS only
               {"obj_rank", 384, 40},
               kBackKey,
               kBanner},
              nullptr});
  c.add_room({"room2", kPassThrough, room2_entry});
  c.add_room({"room4", kPassThrough, switch_to_direct_draw});
  c.add_room({"room_map",
              {{"obj_nav_backdrop", 0, 0},
               {"obj_control_map", 0, 0},
               {"object16", kHomeX, kRowY},
               {"btn_go_game", kPlayX, kRowY},
               kBackKey,
               kBanner},
              nullptr});
  Room room0 = make_room0();
  use_menu_background(room0);
  // The row of round buttons keeps 8 px clear of the clue panel below it.
  room0.objects.push_back({"object40", 416, 28});
  room0.objects.push_back({"obj_menu", 344, 28});
  room0.objects.push_back({"obj_goldfree", 0, 0});
  room0.entry = room0_entry;
  // Sharing sits in the right column above the hints; the controller has no image.
  room0.objects.push_back({"help4", 488, 664});
  room0.objects.push_back({"obj_sharefiarn", 580, 664});
  room0.objects.push_back({"obj_controller", 0, 0});
  c.add_room(std::move(room0));
  Room room3 = make_room3();
  for (Placement p : std::initializer_list<Placement>{{"btn_rate", 176, 760},
                                                      {"btn_app", 320, 760},
                                                      {"btn_fanpage", 464, 760},
                                                      {"btn_exit", 320, 1000},
                                                      kBackKey,
                                                      {"ads_popup", 0, 0}})
    room3.objects.push_back(p);
  c.add_room(std::move(room3));
  // The list runs below the display: the view scrolls over it (down to 620).
  Room room_rank{"room_rank",
                 {{"obj_nav_backdrop", 0, 0},
                  {"con_rank", 8, 200},
                  {"obj_top", 600, 730},
                  {"obj_down", 600, 880},
                  {"obj_save_facebook", 0, 0},
                  {"facebook_ini", 576, 112},
                  {"obj_rerank", 320, 864},
                  {"obj_main", kHomeX, kRowY},
                  {"btn_next", kPlayX, kRowY},
                  kBackKey},
                 nullptr};
  room_rank.height = kScreenHeight + kScreenWidth;
  c.add_room(std::move(room_rank));
  c.add_room({"room_quiz",
              {{"obj_nav_backdrop", 0, 0},
               {"facebook_ini", 576, 112},
               {"quizcre_quiz", 320, 272},
               {"bi1_quiz", 320, 400},
               {"bi2_quiz", 320, 528},
               {"bi3_quiz", 320, 656},
               {"obj_quiz_hint", 320, 764},
               {"btn_quizcre", 320, 856},
               {"obj_main", kHomeX, kRowY},
               {"btn_go_game", kPlayX, kRowY},
               kBackKey},
              nullptr});
  c.add_room({"room_exit", {{"obj_nav_backdrop", 0, 0}, {"obj_out_ads", 320, 568}}, nullptr});
  return c;
}

}  // namespace q
