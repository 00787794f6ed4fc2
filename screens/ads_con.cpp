#include "screens/ads_con.h"

#include "runtime/game.h"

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

}  // namespace q
