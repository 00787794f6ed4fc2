// [SECTION] construction and start  [SECTION] objects  [SECTION] screens  [SECTION] the frame
#include "runtime/game.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "platform/event_log.h"
#include "runtime/sprite.h"

namespace q {
namespace {
// When the limit is hit, the last request stays pending and is taken up the next time
// after_handler() gets through.
constexpr int kMaxMovesPerHandler = 64;  // a screen whose entry always moves on would spin
}

// [SECTION] construction and start

Game::Game(Services& services, const Catalog& catalog, Settings settings, std::uint64_t seed)
    : services_(services), catalog_(catalog), settings_(std::move(settings)), random_(seed),
      ini_(services.files) {
  dialogs_.set_log(services.log);
  // Dialogs keeps this pointer and reads it at each open(), so a change of land affects the
  // dialogs opened after it. Game cannot be copied, so the pointer stays good for the run.
  dialogs_.set_language(&globals_.land);
}

Game::~Game() = default;

void Game::start() {
  // With no rooms room_def_ stays null, and frame() returns at once.
  if (catalog_.rooms().empty()) return;
  pending_room_ = catalog_.rooms().front().name;
  for (Overlay* o : services_.overlays) services_.renderer.warm_sprites(o->art());
  after_handler();
}

void Game::play_sound(const std::string& sound) { services_.audio.play(sound, 10, false); }

void Game::draw_sprite(SpriteDraw d) {
  // Objects draw in room coordinates: at view_left 100, a sprite at x 150 lands at screen x 50.
  d.x -= view_left;
  d.y -= view_top;
  services_.renderer.sprite(d);
}

void Game::draw_text(double x, double y, std::string_view text, const TextStyle& style) {
  services_.renderer.text(x - view_left, y - view_top, text, style);
}

// [SECTION] objects

void Game::adopt(std::unique_ptr<Object> obj, const std::string& name, double x, double y) {
  // The reference outlives the move into objects_, because only the pointer moves. It also holds
  // if on_create creates more objects and the vector grows.
  Object& o = *obj;
  o.name_ = name;
  o.x = x;
  o.y = y;
  objects_.push_back(std::move(obj));
  script([&] { o.on_create(*this); });
  Bounds b = o.bounds();
  // Taken after on_create, which may set the sprite or position. An object that starts off screen
  // must first come into view before it can get on_outside.
  o.was_inside_ = b.right > view_left && b.left < view_left + kScreenWidth && b.bottom > view_top &&
                  b.top < view_top + kScreenHeight;
}

Object* Game::create(const std::string& name, double x, double y) {
  auto obj = catalog_.make(name);
  if (!obj) return nullptr;
  Object* raw = obj.get();
  adopt(std::move(obj), name, x, y);
  return raw;
}

void Game::destroy(Object& obj) {
  if (obj.dead_) return;
  // Marked before the handler runs, so an on_destroy that destroys its own object again returns at
  // once. The memory stays until the end of the frame, as callers may still hold pointers.
  obj.dead_ = true;
  script([&] { obj.on_destroy(*this); });
}

std::vector<Object*> Game::objects() const {
  std::vector<Object*> out;
  for (auto& o : objects_)
    if (o->alive()) out.push_back(o.get());
  return out;
}

// [SECTION] screens

void Game::goto_room(const std::string& name) {
  // An unknown name is ignored and leaves an earlier request standing; a known one replaces it.
  if (catalog_.room(name)) pending_room_ = name;
}

void Game::goto_next_room() {
  if (const Room* next = catalog_.room_after(room_)) pending_room_ = next->name;
}

void Game::restart_room() { pending_room_ = room_; }

void Game::end_game() { pending_end_ = true; }

void Game::after_handler() {
  // A move waits while any handler is running, while enter() is clearing the old screen, and while
  // drawing, whose handlers are called without script().
  if (handler_depth_ > 0 || in_transition_ || drawing_) return;
  for (int moves = 0; (pending_room_ || pending_end_) && moves < kMaxMovesPerHandler; ++moves) {
    // Ending wins over a move asked for in the same handler.
    if (pending_end_) {
      pending_end_ = false;
      pending_room_.reset();
      ended_ = true;
      if (services_.log) services_.log->add("end", true);
      return;
    }
    std::string name = *pending_room_;
    pending_room_.reset();
    enter(name);
  }
}

void Game::enter(const std::string& name) {
  in_transition_ = true;
  for (auto& o : objects_)
    if (o->alive()) {
      ++handler_depth_;
      o->on_leave(*this);
      --handler_depth_;
    }
  pending_room_.reset();  // nothing on its way out may choose where the game goes next
  // Kept rather than freed, because a loop or handler further up the stack may still be using one
  // of these objects.
  for (auto& o : objects_) graveyard_.push_back(std::move(o));
  objects_.clear();
  services_.http.screen_left();
  room_ = name;
  room_def_ = catalog_.room(name);
  // The loops in run_updates compare this number after each handler. It changes even when the same
  // room is restarted, which comparing names would miss.
  ++room_generation_;
  view_left = view_top = 0;
  in_transition_ = false;

  // A creation handler that moves on stops the rest of this screen from being built.
  const Room& room = *room_def_;
  // Raising the depth makes a move asked for by on_create or the entry code wait for
  // after_handler's loop, instead of calling enter() again from inside itself.
  ++handler_depth_;
  for (const auto& p : room.objects) {
    if (pending_room_ || pending_end_) break;
    create(p.object, p.x, p.y);
  }
  if (!pending_room_ && !pending_end_ && room.entry) room.entry(*this);
  --handler_depth_;
}

// [SECTION] the frame

template <class F>
bool Game::each_active(F&& f) {
  const long long generation = room_generation_;
  // Access is by index since a handler may create objects and reallocate the vector. Destroyed
  // ones stay in place until cleanup, so indexes do not shift within a screen.
  const std::size_t n = objects_.size();  // objects created meanwhile wait for the next phase
  for (std::size_t i = 0; i < n; ++i) {
    Object* o = objects_[i].get();
    if (!o->alive() || !o->active()) continue;
    script([&] { f(*o); });
    if (room_generation_ != generation || ended_) return false;
  }
  return true;
}

bool Game::under_touch(const Object& o, double sx, double sy) const {
  return o.bounds().contains(sx + view_left, sy + view_top);
}

void Game::touch_down(double sx, double sy) {
  touch_.down = true;
  touch_.pressed = true;
  touch_.x = sx, touch_.y = sy;
}

void Game::touch_move(double sx, double sy) { touch_.x = sx, touch_.y = sy; }

void Game::touch_up(double sx, double sy) {
  // pressed is left set, so a tap that goes down and up between two frames still gives on_press
  // and on_release, but no on_hold.
  touch_.down = false;
  touch_.released = true;
  touch_.release_x = sx, touch_.release_y = sy;
}

void Game::back_key() {
  // An open dialog takes the back key, as a phone's own do: a native question is dismissed
  // without a reply, and the game's modal dialogs wait for their buttons.
  if (const Dialog* d = dialogs_.current()) {
    if (d->kind == DialogKind::native) dialogs_.dismiss_native();
    return;
  }
  back_down_ = true;
}

void Game::key_typed(TypedKey key) { keys_.push_back(std::move(key)); }

void Game::run_updates() {
  // Timers set before this frame began count from now on.
  for (auto& o : objects_)
    for (Timer& t : o->timer) t.fresh_ = false;

  // 1. replies
  services_.renderer.poll_pictures();
  services_.images.poll();
  services_.facebook.poll();
  for (auto& r : services_.http.poll()) http_replies_.push_back(std::move(r));
  for (auto& r : dialogs_.take_replies()) dialog_replies_.push_back(std::move(r));
  // Each reply is removed before it is offered. If a move cuts its round short, that reply is
  // finished with, while those behind it wait for the new screen's objects.
  while (!http_replies_.empty()) {
    HttpReply r = std::move(http_replies_.front());
    http_replies_.pop_front();
    if (!each_active([&](Object& o) { o.on_http(*this, r); })) return;
  }
  while (!dialog_replies_.empty()) {
    DialogReply r = std::move(dialog_replies_.front());
    dialog_replies_.pop_front();
    if (!each_active([&](Object& o) { o.on_dialog(*this, r); })) return;
  }

  // 2. timers
  const long long generation = room_generation_;
  for (std::size_t i = 0, n = objects_.size(); i < n; ++i) {
    Object* o = objects_[i].get();
    for (int t = 0; t < Object::kTimers; ++t) {
      Timer& tm = o->timer[t];
      // A timer set to 3 counts 2, 1, 0 and fires in its third counted frame.
      if (!o->alive() || !o->active() || tm.left_ <= 0 || tm.fresh_) continue;
      if (--tm.left_ > 0) continue;
      // Stopped before the handler is called, so on_timer can set the same timer again without
      // having it overwritten.
      tm.left_ = -1;
      script([&] { o->on_timer(*this, t); });
      if (room_generation_ != generation || ended_) return;
    }
  }

  // 3. touches
  if (dialogs_.current()) {
    if (touch_.released) dialogs_.touch(*this, touch_.release_x, touch_.release_y);
  } else {
    if (touch_.pressed &&
        !each_active([&](Object& o) { if (under_touch(o, touch_.x, touch_.y)) o.on_press(*this); }))
      return;
    if (touch_.down &&
        !each_active([&](Object& o) { if (under_touch(o, touch_.x, touch_.y)) o.on_hold(*this); }))
      return;
    if (touch_.released) {
      if (!each_active([&](Object& o) {
            if (under_touch(o, touch_.release_x, touch_.release_y)) o.on_release(*this);
          }))
        return;
      if (!each_active([&](Object& o) { o.on_global_release(*this); })) return;
    }
    // The keys are taken out first, so the loop does not depend on keys_ while handlers run. One
    // key reaches every active object before the next is offered.
    for (const TypedKey& k : std::exchange(keys_, {}))
      if (!each_active([&](Object& o) { o.on_key(*this, k); })) return;
    if (const double dy = std::exchange(wheel_dy_, 0); dy != 0)
      if (!each_active([&](Object& o) { o.on_wheel(*this, dy); })) return;
  }

  // 4. step
  if (!each_active([&](Object& o) { o.on_step(*this); })) return;

  // 5. motion
  const double vl = view_left, vt = view_top, vr = vl + kScreenWidth, vb = vt + kScreenHeight;
  for (std::size_t i = 0, n = objects_.size(); i < n; ++i) {
    Object* o = objects_[i].get();
    if (!o->alive() || !o->active()) continue;
    o->y += o->vspeed;
    if (o->image_speed != 0) {
      const Sprite* s = find_sprite(o->sprite);
      int frames = s ? std::max(1, s->frames) : 1;
      o->image_index += o->image_speed;
      // Wraps both ways and keeps the fraction: with 4 frames, 4.5 becomes 0.5 and -0.5 becomes
      // 3.5.
      if (o->image_index >= frames || o->image_index < 0)
        o->image_index -= frames * std::floor(o->image_index / frames);
    }
    if (o->sprite.empty()) continue;
    Bounds b = o->bounds();
    bool inside = b.right > vl && b.left < vr && b.bottom > vt && b.top < vb;
    // Fires on the crossing only; an object that stays outside is not told again until it has been
    // back in view.
    bool left_now = o->was_inside_ && !inside;
    o->was_inside_ = inside;
    if (left_now) {
      script([&] { o->on_outside(*this); });
      if (room_generation_ != generation || ended_) return;
    }
  }
}

void Game::draw() {
  if (!room_def_) return;
  Renderer& r = services_.renderer;
  drawing_ = true;
  r.begin_frame(room_def_->background);
  std::vector<Object*> order;
  for (auto& o : objects_)
    if (o->alive() && o->active() && o->visible) order.push_back(o.get());
  // Larger depths come first and so end up underneath. The stable sort keeps creation order among
  // equals, and alive() is checked again below because an earlier draw handler may destroy an
  // object.
  std::stable_sort(order.begin(), order.end(), [](Object* a, Object* b) { return a->depth > b->depth; });
  for (Object* o : order)
    if (o->alive()) o->on_draw(*this);
  for (Object* o : order)
    if (o->alive()) o->on_draw_end(*this);
  dialogs_.draw(r, kScreenWidth, kScreenHeight);
  TextsAhead ahead(r);
  for (Overlay* o : services_.overlays)
    if (o->open()) o->draw(r, kScreenWidth, kScreenHeight);
    else o->draw_ahead(ahead, kScreenWidth, kScreenHeight);
  r.end_frame();
  // Must be cleared before after_handler(), which would otherwise return without making the move a
  // draw handler asked for.
  drawing_ = false;
  after_handler();
}

Overlay* Game::overlay_at(double x, double y) const {
  // Searched backwards because overlays are drawn in list order, so the last open one lies on top.
  for (auto it = services_.overlays.rbegin(); it != services_.overlays.rend(); ++it)
    if ((*it)->open() && (*it)->covers(x, y)) return *it;
  return nullptr;
}

bool Game::idle() const {
  if (ended_ || !room_def_) return true;
  if (pending_room_ || pending_end_ || replies_waiting() || dialogs_.replies_waiting()) return false;
  if (touch_.down || touch_.pressed || touch_.released || !keys_.empty() || wheel_dy_ != 0 || back_down_)
    return false;  // a held touch is on_hold every frame
  Services& s = services_;
  if (s.http.in_flight() > 0 || s.images.busy() || s.facebook.busy() || s.renderer.busy()) return false;
  for (const Overlay* o : s.overlays)
    if (o->busy()) return false;
  // Comes before the object check because frame() skips run_updates while a modal dialog is open,
  // so timers and motion stand still.
  if (dialogs_.modal_open()) return true;  // the screen is held still
  for (const auto& o : objects_)
    if (o->alive() && o->active() && o->moving(*this)) return false;
  return true;
}

void Game::frame() {
  if (ended_ || !room_def_) return;
  for (Overlay* o : services_.overlays) o->tick();
  // A touch that came down on an open sheet is the sheet's until it comes up; the screen
  // behind goes on without it.
  if (touch_.pressed) touch_overlay_ = overlay_at(touch_.x, touch_.y);
  // A sheet over the middle of the screen (a card, not a strip) holds the player's attention:
  // typing does not reach the screen behind it.
  if (overlay_at(kScreenWidth / 2.0, kScreenHeight / 2.0)) keys_.clear();
  if (touch_overlay_) {
    if (touch_.released) {
      // The hold is released before the call, and a sheet that closed during the touch gets
      // nothing.
      Overlay* o = std::exchange(touch_overlay_, nullptr);
      if (o->open()) o->touch(touch_.release_x, touch_.release_y);
    }
    // Cleared each frame the sheet holds the touch, so objects and dialogs see none of it.
    // touch_up sets released by itself, so the end is still noticed.
    touch_ = Touch{};
  }
  if (!dialogs_.modal_open()) {
    run_updates();
  } else if (touch_.released) {
    dialogs_.touch(*this, touch_.release_x, touch_.release_y);
  }
  if (!ended_) draw();
  // 7. cleanup
  std::erase_if(objects_, [](const std::unique_ptr<Object>& o) { return o->dead_; });
  // No handler is running by now, so the objects of a screen left this frame can be freed.
  graveyard_.clear();
  back_down_ = false;
  keys_.clear();
  wheel_dy_ = 0;  // a scroll while a dialog holds the screen goes nowhere
  // down is kept, so a held finger goes on giving on_hold in the next frame.
  touch_.pressed = touch_.released = false;
  ++frames_;
}

}  // namespace q
