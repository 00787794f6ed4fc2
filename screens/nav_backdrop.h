// The still part of each screen of this folder: the lit background, and the heading, panel
// and captions that the screen's row of the look table gives. Drawn behind every button.
#pragma once
#include "runtime/object.h"

namespace q {

class obj_nav_backdrop : public Object {
 public:
  static constexpr const char* kName = "obj_nav_backdrop";
  static constexpr int kBehindEverything = 100;
  obj_nav_backdrop() { depth = kBehindEverything; }
  void on_draw(Game& g) override;
};

}  // namespace q
