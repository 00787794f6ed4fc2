// The tiles of the game screen: keys, answer slots, the clue panel, the keyboard tray, the
// sound switch and the backdrop.
#pragma once
#include <string>

#include "content/levels.h"
#include "platform/renderer.h"
#include "runtime/object.h"

namespace q {

// A key of the keyboard: a press moves it into the first free slot, or home again.
class obj_key : public Object {
 public:
  // How a key blanked by the hint looks: the locked grey-blue, half through.
  static constexpr Color kBlankTint{0x8E, 0x9B, 0xB5, 255};
  static constexpr double kBlankAlpha = 0.55;
  static constexpr const char* kName = "obj_key";
  obj_key() { sprite = "spr_key"; image_speed = 0; depth = 0; }
  std::string key;  // the unit written on it; "" once blanked by the hint
  int on = 0;       // 1 while it sits in a slot
  int pos_key = 0;  // the slot it sits in, while on is 1
  double dx = 0, dy = 0;  // home
  long long filled = 0;   // when it last went into a slot, in the controller's count
  void on_create(Game& g) override;
  void on_press(Game& g) override;
  void on_draw(Game& g) override;
  void fields(Json& j) const override;
};

// An answer slot: open (waits for a key carrying `key`) or revealed (shows `txt`).
class obj_aws : public Object {
 public:
  static constexpr const char* kName = "obj_aws";
  obj_aws() { sprite = "spr_aws"; image_speed = 0; depth = 10; }
  std::string key;      // the unit it needs; "" on a revealed slot
  std::string keyword;  // the text of the key sitting in it
  int on = 0;           // 1 while taken or revealed
  std::string txt;      // the unit it shows, when revealed
  void on_draw(Game& g) override;
  void fields(Json& j) const override;
};

// The clue panel: its image, and the three clues until the board is solved.
class obj_text : public Object {
 public:
  static constexpr const char* kName = "obj_text";
  explicit obj_text(const Levels& levels = Levels::compiled()) : levels_(&levels) {
    sprite = "spr_clue";
    image_speed = 0;
    depth = 20;
  }
  void on_draw(Game& g) override;

 private:
  const Levels* levels_;
};

// The tray under the keyboard: an image only.
class obj_text2 : public Object {
 public:
  static constexpr const char* kName = "obj_text2";
  obj_text2() { sprite = "spr_text2"; image_speed = 0; depth = 30; }
};

// The sound switch: its flag gates the click and hint sounds, and it is always on.
class object12 : public Object {
 public:
  static constexpr const char* kName = "object12";
  object12() { sprite = "spr_sound"; depth = 20; }
  int game_s = 0;
  void on_create(Game& g) override;
  void fields(Json& j) const override;
};

// The backdrop of the puzzle screens: a soft vignette over the room colour.
class obj_backdrop : public Object {
 public:
  static constexpr const char* kName = "obj_backdrop";
  obj_backdrop() { sprite = "spr_backdrop"; image_speed = 0; depth = 1000; }
};

// True when the sound switch lets gated sounds play.
bool sound_on(Game& g);

}  // namespace q
