// The base of every game object: what each object has (position, speed, image, timers) and
// the handlers it may override. The order in which handlers run is written in game.h.
#pragma once
#include <array>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/http.h"
#include "platform/renderer.h"

namespace q {

class Game;

// The reply of a native question dialog, as every dialog listener receives it.
struct DialogReply {
  std::string type;  // "question2_result" or "question3_result"
  int result = 0;
};

// A key typed on a keyboard: one character, or one of the two editing keys.
struct TypedKey {
  enum class Kind { text, backspace, enter } kind = Kind::text;
  std::string text;  // one character (a code point, UTF-8) for Kind::text
};
// Typed text as one key per character; malformed UTF-8 and control characters are dropped.
std::vector<TypedKey> typed_keys(std::string_view text);

// A frame timer: -1 while stopped, else the frames left until it fires. One that is set
// starts counting in the next frame (the lifecycle contract in game.h).
class Timer {
 public:
  Timer& operator=(int frames) {
    left_ = frames;
    fresh_ = true;
    return *this;
  }
  operator int() const { return left_; }

 private:
  friend class Game;
  int left_ = -1;
  bool fresh_ = false;  // set since the current frame began
};

struct Bounds {
  double left = 0, top = 0, right = 0, bottom = 0;
  bool contains(double px, double py) const {
    return px >= left && px < right && py >= top && py < bottom;
  }
};

class Object {
 public:
  using Json = nlohmann::ordered_json;
  static constexpr int kTimers = 12;

  virtual ~Object() = default;

  // [Handlers] All default to nothing, except drawing, which draws the object's image.
  virtual void on_create(Game&) {}
  virtual void on_step(Game&) {}
  virtual void on_timer(Game&, int timer) {}
  virtual void on_press(Game&) {}           // a touch went down over the object
  virtual void on_release(Game&) {}         // a touch came up over the object
  virtual void on_global_release(Game&) {}  // a touch came up anywhere
  virtual void on_hold(Game&) {}            // a touch is held over the object (every frame)
  virtual void on_key(Game&, const TypedKey&) {}  // a key typed on a keyboard
  virtual void on_wheel(Game&, double dy) {}      // the player scrolled dy screen px (wheel, drag)
  virtual void on_draw(Game& g) { draw_self(g); }
  virtual void on_draw_end(Game&) {}
  virtual void on_http(Game&, const HttpReply&) {}
  virtual void on_dialog(Game&, const DialogReply&) {}
  virtual void on_outside(Game&) {}  // the image has just left the screen entirely
  virtual void on_leave(Game&) {}    // the screen is being left
  virtual void on_destroy(Game&) {}

  // The object's own fields by their game names, for the driver's state.
  virtual void fields(Json&) const {}
  // Whether its next frame changes it with no touch, key, reply or timer to prompt it: an
  // object whose step moves, turns or counts says so here, or the game may be put to sleep
  // with it standing still (Game::idle). Its speed, image speed and timers are seen to by
  // the game.
  virtual bool busy(const Game&) const { return false; }

  const std::string& name() const { return name_; }
  bool alive() const { return !dead_; }
  bool active() const { return active_; }
  int frame() const;  // the image frame shown
  Bounds bounds() const;  // image bounds in screen units; empty without an image
  void draw_self(Game& g) const;
  SpriteDraw self_draw() const;  // the image as draw_self draws it, for a handler to vary
  // Its timers, speeds or own step change it in the next frame (see busy()).
  bool moving(const Game& g) const;

  // [State] Every object has these; the runtime moves and animates with them.
  double x = 0, y = 0;
  double vspeed = 0;       // added to y every frame
  std::string sprite;      // image name ("" for none)
  double image_index = 0;  // current frame, advanced by image_speed every frame
  double image_speed = 1;  // 0 holds the frame
  double alpha = 1, scale = 1, angle = 0;
  bool visible = true;
  int depth = 0;  // larger is further back
  std::array<Timer, kTimers> timer;

 private:
  friend class Game;
  std::string name_;
  bool dead_ = false;
  bool active_ = true;
  bool was_inside_ = true;
};

}  // namespace q
