// The navigation objects: buttons that move between screens, the language toggle, the timed
// move to the next screen and the switch to direct drawing. Placed by screens/catalog.cpp.
#pragma once
#include <string>

#include "runtime/object.h"

namespace q {

// A button with a press look by alpha (0: none), an optional click and a label of its own.
// The move runs on a release over it; a release anywhere restores the alpha.
class NavButton : public Object {
 public:
  void on_press(Game& g) override;
  void on_global_release(Game& g) override;
  void on_release(Game& g) override;
  void on_draw(Game& g) override;

 protected:
  struct Look {
    const char* sprite;
    double press_alpha;  // 0: no press look and no restore
    bool click;          // plays sound0 as it acts
    const char* label;   // "" for none
    bool label_below;    // a caption under an icon rather than text on the button
  };
  explicit NavButton(const Look& look);
  virtual void act(Game& g) = 0;

 private:
  Look look_;
};

class btn_next : public NavButton {
 public:
  static constexpr const char* kName = "btn_next";
  btn_next();
  // The map opens on its first page after any visit to a screen holding this button.
  void on_create(Game& g) override;
  void act(Game& g) override;
};

class btn_go_game : public NavButton {
 public:
  static constexpr const char* kName = "btn_go_game";
  btn_go_game();
  void act(Game& g) override;
};

class btn_quiz : public NavButton {
 public:
  static constexpr const char* kName = "btn_quiz";
  btn_quiz();
  void act(Game& g) override;
};

class object69 : public NavButton {
 public:
  static constexpr const char* kName = "object69";
  object69();
  void act(Game& g) override;
};

class obj_rerank : public NavButton {
 public:
  static constexpr const char* kName = "obj_rerank";
  obj_rerank();
  void act(Game& g) override;
};

class obj_main : public NavButton {
 public:
  static constexpr const char* kName = "obj_main";
  obj_main();
  void act(Game& g) override;
};

class object16 : public NavButton {
 public:
  static constexpr const char* kName = "object16";
  object16();
  void act(Game& g) override;
};

// The home button that moves on the press itself: sliding off before releasing still moves.
class object40 : public NavButton {
 public:
  static constexpr const char* kName = "object40";
  object40();
  void on_press(Game& g) override;
  void on_release(Game&) override {}
  void act(Game& g) override;
};

// The language toggle: its frame always shows the language in force (0 "en", 1 otherwise).
class btn_lang : public NavButton {
 public:
  static constexpr const char* kName = "btn_lang";
  btn_lang();
  void on_create(Game& g) override;
  void on_step(Game& g) override;
  bool busy(const Game& g) const override;
  void on_draw(Game& g) override;
  void act(Game& g) override;
};

// Moves on to the next screen of the order 20 frames after its creation; shows a short
// loading look meanwhile.
class goto_room : public Object {
 public:
  static constexpr const char* kName = "goto_room";
  static constexpr int kWait = 20;
  void on_create(Game& g) override;
  void on_timer(Game& g, int timer) override;
  void on_draw(Game& g) override;
};

// Switches the game to direct drawing as it is created.
class obj_device : public Object {
 public:
  static constexpr const char* kName = "obj_device";
  void on_create(Game& g) override;
};

// The switch itself, shared by obj_device and the entry code of room4. Nothing switches back.
void switch_to_direct_draw(Game& g);

}  // namespace q
