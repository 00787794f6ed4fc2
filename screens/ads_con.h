// The start-up object: gives the globals of the run their launch values, starts the advert
// network and, 220 frames later, moves to room1. Meanwhile it is the start-up screen's look:
// the logo, the name and a bar that fills over the wait.
#pragma once
#include "runtime/object.h"

namespace q {

class ads_con : public Object {
 public:
  static constexpr const char* kName = "ads_con";
  static constexpr int kWait = 220;
  ads_con() { sprite = "spr_logo"; image_speed = 0; }
  void on_create(Game& g) override;
  void on_timer(Game& g, int timer) override;
  void on_draw(Game& g) override;
};

}  // namespace q
