// The runtime: one Game runs screens of objects, frame by frame, on the services it is given.
// Objects reach every service and global through the Game passed to each handler.
//
// [Lifecycle contract] Held by tests/runtime/lifecycle_test.cpp.
//  One frame runs these phases, in this order, over the active objects of the screen:
//   1. replies   — pictures asked of the renderer for sharing are handed over, finished
//                  image loads become sprites, social graph replies fill their maps;
//                  HTTP replies collected since the
//                  last frame, then native dialog replies,
//                  each offered to every active object in creation order.
//   2. timers    — each running timer counts down by one; one that reaches 0 stops (-1) and
//                  fires on_timer. A deactivated object's timers stand still. A timer set in
//                  frame F (in any handler, this phase's included) first counts down in
//                  frame F + 1, so a wait of N frames fires N frames after it was set; one
//                  set between frames counts in the next frame.
//   3. touches   — a touch that went down: on_press for every object whose image bounds hold
//                  the point; a touch held: on_hold likewise; a touch that came up: on_release
//                  for the objects under the point, then on_global_release for every object.
//                  Then each key typed since the last frame, in order: on_key for every object;
//                  then the scroll asked for since the last frame, summed: on_wheel for every object.
//   4. step      — on_step.
//   5. motion    — y += vspeed; image_index += image_speed (wrapping); on_outside for an
//                  object whose bounds have just left the screen.
//   6. drawing   — visible objects from the largest depth to the smallest (ties: creation
//                  order): on_draw; then on_draw_end for all; then any dialog on top.
//   7. cleanup   — destroyed objects are freed; the back key and typed keys are forgotten.
//  While a modal dialog is open, phases 1 to 5 do not run: the screen is held still.
//  While a native question is open, touches go to it and not to the objects, and typed keys
//  are dropped.
//  A touch that comes down where a service's open sheet (Services::overlays) covers belongs
//  to that sheet until it comes up, and the objects never see it; the phases run as usual.
//  Keys typed while an open sheet covers the middle of the screen are dropped.
//  Open sheets draw above the dialogs.
//
//  create() builds the object and runs its on_create at once, inside the call. A new object
//  takes part in the phases after the one in progress, not in the one that created it.
//  destroy() runs on_destroy at once; from then on the object receives nothing and is not
//  found, and it is freed in phase 7.
//  A screen move (goto_room, goto_next_room, restart_room) asked for inside a handler takes
//  effect when the outermost handler running ends: the rest of that handler still runs, then
//  every object of the screen gets on_leave and is discarded (no on_destroy), the HTTP client
//  hears that the screen was left (Http::screen_left), the new screen's
//  objects are created in order, and its entry code runs. The frame's remaining update phases
//  are skipped; drawing shows the new screen. end_game() likewise stops the game after the
//  handler.
//  deactivate() takes an object out of every phase (no handlers, no drawing, no touches, no
//  replies, timers frozen) and out of find()/all(); activate() puts it back as it was.
#pragma once
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ini_store.h"
#include "platform/screen.h"
#include "platform/services.h"
#include "runtime/catalog.h"
#include "runtime/dialogs.h"
#include "runtime/globals.h"
#include "runtime/random.h"
#include "runtime/settings.h"

namespace q {

class Game {
 public:
  Game(Services& services, const Catalog& catalog, Settings settings, std::uint64_t seed);
  ~Game();
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  // [Front end] Enter the first screen, then call frame() 60 times a second.
  void start();
  void frame();
  void touch_down(double screen_x, double screen_y);
  void touch_move(double screen_x, double screen_y);
  void touch_up(double screen_x, double screen_y);
  void back_key();
  void key_typed(TypedKey key);
  // A scroll of the view by dy screen px, down positive: a mouse wheel on the desktop, a wheel
  // or a drag in the browser. Handed to the objects with the touches, as on_wheel.
  void wheel(double dy) { wheel_dy_ += dy; }
  bool ended() const { return ended_; }
  bool touch_held() const { return touch_.down; }
  // Where the last touch came up, in screen units: for release handlers.
  double release_x() const { return touch_.release_x; }
  double release_y() const { return touch_.release_y; }
  // Replies collected but not yet handed to the objects (a move cut their phase short).
  bool replies_waiting() const { return !http_replies_.empty() || !dialog_replies_.empty(); }
  // Whether the next frame, with no new touch, key or event, would change nothing: no input
  // or move waits, no timer runs, nothing moves or animates (Object::moving), no reply, load,
  // picture or art is on its way and no open sheet counts. A front end may stop its clock
  // while this holds and the frames draw the same (FrameClock); any event starts it again.
  bool idle() const;

  // [Objects]
  template <class T>
  T& create(double x, double y) {
    auto obj = std::make_unique<T>();
    T& ref = *obj;
    adopt(std::move(obj), T::kName, x, y);
    return ref;
  }
  Object* create(const std::string& name, double x, double y);  // nullptr for an unknown name
  void destroy(Object& obj);
  void deactivate(Object& obj) { obj.active_ = false; }
  void activate(Object& obj) { obj.active_ = true; }

  template <class T>
  T* find() const {
    for (auto& o : objects_)
      if (o->alive() && o->active() && o->name() == T::kName) return static_cast<T*>(o.get());
    return nullptr;
  }
  template <class T>
  std::vector<T*> all() const {
    std::vector<T*> out;
    for (auto& o : objects_)
      if (o->alive() && o->active() && o->name() == T::kName) out.push_back(static_cast<T*>(o.get()));
    return out;
  }
  // Every living object of the screen, active or not, in creation order.
  std::vector<Object*> objects() const;

  // [Screens]
  void goto_room(const std::string& name);
  void goto_next_room();
  void restart_room();
  void end_game();
  const std::string& room() const { return room_; }
  const Room& room_def() const { return *room_def_; }
  int room_width() const { return room_def_->width; }
  int room_height() const { return room_def_->height; }
  int room_speed() const { return room_def_->speed; }
  // The view shows kScreenWidth x kScreenHeight of the room: a room may be larger and
  // scrolled under it.
  double view_left = 0, view_top = 0;
  bool back_pressed() const { return back_down_; }
  long long frame_count() const { return frames_; }

  // [Services and state of the run]
  Globals& globals() { return globals_; }
  const Globals& globals() const { return globals_; }
  Random& random() { return random_; }
  Services& services() { return services_; }
  const Settings& settings() const { return settings_; }
  IniStore& ini() { return ini_; }
  Dialogs& dialogs() { return dialogs_; }
  const Dialogs& dialogs() const { return dialogs_; }
  // Plays a sound once at the game's priority (10), not looped.
  void play_sound(const std::string& sound);
  // Drawing in screen units: the view's offset is taken off here.
  void draw_sprite(SpriteDraw d);
  void draw_text(double x, double y, std::string_view text, const TextStyle& style);
  // Runs f as a handler of its own, so that a move it asks for waits until it ends.
  template <class F>
  void script(F&& f) {
    ++handler_depth_;
    f();
    --handler_depth_;
    after_handler();
  }

 private:
  struct Touch {
    bool down = false;
    double x = 0, y = 0;
    bool pressed = false, released = false;
    double release_x = 0, release_y = 0;
  };
  template <class F>
  bool each_active(F&& f);  // false when a move cut the phase short
  bool under_touch(const Object& o, double sx, double sy) const;
  Overlay* overlay_at(double x, double y) const;
  void adopt(std::unique_ptr<Object> obj, const std::string& name, double x, double y);
  void after_handler();
  void enter(const std::string& name);
  void run_updates();
  void draw();

  Services& services_;
  const Catalog& catalog_;
  Settings settings_;
  Random random_;
  Globals globals_;
  IniStore ini_;
  Dialogs dialogs_;

  double wheel_dy_ = 0;  // scrolled since the last frame
  std::vector<std::unique_ptr<Object>> objects_;
  std::vector<std::unique_ptr<Object>> graveyard_;  // freed in cleanup, never mid-handler
  std::string room_;
  const Room* room_def_ = nullptr;
  std::optional<std::string> pending_room_;
  bool pending_end_ = false;
  bool in_transition_ = false;
  bool drawing_ = false;
  std::deque<HttpReply> http_replies_;
  std::deque<DialogReply> dialog_replies_;
  bool ended_ = false;
  int handler_depth_ = 0;
  long long room_generation_ = 0;
  long long frames_ = 0;
  bool back_down_ = false;
  std::vector<TypedKey> keys_;  // typed since the last frame
  Touch touch_;
  Overlay* touch_overlay_ = nullptr;  // the sheet that holds the touch in progress
};

}  // namespace q
