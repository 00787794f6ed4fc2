// The pop-up menu that freezes its screen, the exit question on the back key, and the ways
// the game ends: at once, after the leaving advert, or from room2's first frame.
#pragma once
#include "runtime/object.h"

namespace q {

// Open: everything else on the screen stands still and out of view but the board's
// background; 5 frames later the menu's objects appear (an obj_exit only where none stands).
// Close: they go, all but obj_exit.
class obj_menu : public Object {
 public:
  static constexpr const char* kName = "obj_menu";
  static constexpr int kDelay = 5;
  static constexpr int kDepth = -1000;      // in front of the whole board
  static constexpr int kItemDepth = -1100;  // its objects in front of its panel
  obj_menu() { sprite = "spr_menu"; image_speed = 0; depth = kDepth; }
  int game_s = 0;  // 1 while open
  void on_create(Game& g) override;
  void on_release(Game& g) override;
  void on_timer(Game& g, int t) override;
  void on_draw(Game& g) override;
  void fields(Json& j) const override;
  bool open() const { return game_s == 1; }

 private:
  void open_menu(Game& g);
  void close_menu(Game& g);
};

// The game screen's background: the one object the menu leaves on view.
class obj_bggame01 : public Object {
 public:
  static constexpr const char* kName = "obj_bggame01";
  obj_bggame01() { sprite = "spr_backdrop"; image_speed = 0; depth = 1000; }
};

// Answers the back key with the leave / stay / rate question.
class obj_exit : public Object {
 public:
  // What the open menu says about leaving, by whether a keyboard's Escape is the back key.
  static constexpr const char* kEscapeNote = "กด Esc หรือปุ่มย้อนกลับเพื่อออกจากเกม";
  static constexpr const char* kBackNote = "กดปุ่มย้อนกลับเพื่อออกจากเกม";
  static constexpr const char* kName = "obj_exit";
  void on_step(Game& g) override;
  void on_dialog(Game& g, const DialogReply& r) override;
  void on_draw(Game& g) override;
};

// Ends the game at once.
class btn_exit : public Object {
 public:
  static constexpr const char* kName = "btn_exit";
  btn_exit() { sprite = "spr_btn_exit"; image_speed = 0; }
  void on_release(Game& g) override;
  void on_draw(Game& g) override;
};

// The leaving sequence: the video advert, and the end 50 frames later whatever it does.
class obj_out_ads : public Object {
 public:
  static constexpr const char* kName = "obj_out_ads";
  static constexpr int kWait = 50;
  void on_create(Game& g) override;
  void on_timer(Game& g, int t) override;
};

// The entry code of room2: "Exit Now" only when the back key went down in the entry frame.
void room2_entry(Game& g);

}  // namespace q
