#include "screens/catalog.h"

#include "puzzle/rooms.h"
#include "screens/ads_con.h"

namespace q {

void add_screen_objects(Catalog& c) { c.add_object<ads_con>(); }

Catalog game_catalog() {
  Catalog c;
  add_store_objects(c);
  add_screen_objects(c);
  add_puzzle_objects(c);
  // The screen order: the first screen is shown at launch.
  c.add_room({"room_start", {{"ads_con", 320, 480}}, nullptr});
  c.add_room({"room1", {{"object9", 320, 760}}, nullptr});
  c.add_room(make_room0());
  c.add_room(make_room3());
  return c;
}

}  // namespace q
