// The completed level: the banner that books the win, its three coins that pay as they fly
// off the screen, and the two decorative spinners.
#pragma once
#include "runtime/object.h"

namespace q {

class btn_win : public Object {
 public:
  static constexpr const char* kName = "btn_win";
  static constexpr int kLeaveFrames = 120;
  static constexpr int kSlideStep = 7;
  btn_win() { sprite = "spr_win"; image_speed = 0; depth = -100; }
  int slide = 0;  // 1 once released: the banner slides down
  void on_create(Game& g) override;
  void on_step(Game& g) override;
  void on_release(Game& g) override;
  void on_timer(Game& g, int t) override;
  void on_draw(Game& g) override;
  void fields(Json& j) const override;
  bool busy(const Game&) const override { return slide == 1; }
};

class ef_gold : public Object {
 public:
  static constexpr const char* kName = "ef_gold";
  static constexpr int kWorth = 10;
  ef_gold() { sprite = "spr_coin"; image_speed = 0; depth = -110; }
  void on_step(Game& g) override;
  void on_outside(Game& g) override;
  bool busy(const Game& g) const override;  // rising
};

// Turns one degree clockwise every frame.
class effect_goop : public Object {
 public:
  static constexpr const char* kName = "effect_goop";
  effect_goop() { sprite = "spr_goop"; image_speed = 0; depth = 50; }
  void on_step(Game&) override { angle -= 1; }
  bool busy(const Game&) const override { return true; }
};

// Turns one degree clockwise one frame after its creation, then every 10 frames.
class object50 : public Object {
 public:
  static constexpr const char* kName = "object50";
  object50() { sprite = "spr_object50"; image_speed = 0; depth = 40; }
  void on_create(Game&) override { timer[0] = 1; }
  void on_timer(Game&, int t) override;
};

}  // namespace q
