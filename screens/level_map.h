// The level map on room_map: 10 pages of 20 tiles for the levels 0 to 199, open up to the
// Thai level and locked above it, with page buttons and a highlight on the Thai level's tile.
#pragma once
#include "runtime/object.h"

namespace q {

// Lays out the page `page` as it is created: page buttons, then the tiles column by column.
class obj_control_map : public Object {
 public:
  static constexpr const char* kName = "obj_control_map";
  static constexpr int kPages = 10, kColumns = 4, kRows = 5;
  static constexpr int kPerPage = kColumns * kRows;
  static constexpr double kLeft = 80, kTop = 200, kStep = 155;
  void on_create(Game& g) override;
  void on_draw(Game& g) override;  // the page heading
};

// One tile; `num` is the level it stands for. Open while `num` is not above the Thai level.
class btn_map : public Object {
 public:
  static constexpr const char* kName = "btn_map";
  btn_map();
  void on_draw(Game& g) override;
  void on_press(Game& g) override;
  void on_global_release(Game& g) override;
  void on_release(Game& g) override;
  void fields(Json& j) const override { j["num"] = num; }
  int num = 0;

 private:
  // The tile shrinks while pressed; its release is judged against the size it had when pressed.
  Bounds pressed_bounds_;
  bool pressed_ = false, released_over_ = false;
};

// The page buttons: a release over one turns the page and lays the map out anew.
class MapPageButton : public Object {
 public:
  void on_press(Game& g) override;
  void on_global_release(Game& g) override;
  void on_release(Game& g) override;

 protected:
  MapPageButton(const char* sprite, int step);

 private:
  int step_;
};

class btn_map_next : public MapPageButton {
 public:
  static constexpr const char* kName = "btn_map_next";
  btn_map_next() : MapPageButton("spr_btn_map_next", +1) {}
};

class btn_map_prevoid : public MapPageButton {
 public:
  static constexpr const char* kName = "btn_map_prevoid";
  btn_map_prevoid() : MapPageButton("spr_btn_map_prevoid", -1) {}
};

// The highlight behind the Thai level's tile, turning 2 degrees clockwise every frame.
class ef_se : public Object {
 public:
  static constexpr const char* kName = "ef_se";
  static constexpr int kBehindTiles = 10;
  ef_se() { sprite = "spr_ef_se"; image_speed = 0; depth = kBehindTiles; }
  void on_step(Game&) override { angle -= 2; }  // angles count counter-clockwise on screen
  bool busy(const Game&) const override { return true; }
};

}  // namespace q
