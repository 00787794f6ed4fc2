// The three hint buttons beside the keyboard, and the notice shown when the gold is short.
#pragma once
#include "runtime/object.h"

namespace q {

class obj_control;

// What the three hints share: the press look, the checks in their order, the price label.
class HintButton : public Object {
 public:
  HintButton(const char* image, int cost) : cost_(cost) {
    sprite = image;
    image_speed = 0;
    depth = 20;
  }
  int cost() const { return cost_; }
  // The middle of the price: on the plate at the foot of the button, right of its coin.
  static constexpr double kPriceX = 11, kPriceY = 22;
  void on_press(Game& g) override { alpha = 0.7; }
  void on_global_release(Game& g) override { alpha = 1; }
  void on_release(Game& g) override;
  void on_draw(Game& g) override;

 protected:
  // Runs once the checks have passed: the level is unsolved and the gold covers the cost.
  virtual void act(Game& g, obj_control& c) = 0;

 private:
  int cost_;
};

// Puts the right key into the first empty slot.
class help1 : public HintButton {
 public:
  static constexpr const char* kName = "help1";
  help1() : HintButton("spr_help1", 50) {}

 protected:
  void act(Game& g, obj_control& c) override;
};

// Blanks every key that no slot needs; once per visit.
class help2 : public HintButton {
 public:
  static constexpr const char* kName = "help2";
  help2() : HintButton("spr_help2", 200) {}

 protected:
  void act(Game& g, obj_control& c) override;
};

// Solves the level.
class help3 : public HintButton {
 public:
  static constexpr const char* kName = "help3";
  help3() : HintButton("spr_help3", 500) {}

 protected:
  void act(Game& g, obj_control& c) override;
};

// "Not enough gold": a refusal sound and a short-lived notice at the centre of the screen.
class no_gold : public Object {
 public:
  static constexpr const char* kName = "no_gold";
  static constexpr int kLife = 20;
  no_gold() { depth = -200; }
  void on_create(Game& g) override;
  void on_timer(Game& g, int t) override;
  void on_draw_end(Game& g) override;
};

}  // namespace q
