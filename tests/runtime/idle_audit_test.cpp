// The promise the desktop's clock rests on, checked on every screen of the game: once the game
// has been idle, drawing the same frame, for as many frames as the clock waits, ten more
// seconds of frames with no input change nothing at all. Each screen is checked as entered
// (and the board solved too), and after a tap on each of its objects.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "../board_taps.h"
#include "../harness.h"
#include "../screens/screens_util.h"
#include "platform/draw_list.h"
#include "puzzle/completion.h"
#include "puzzle/obj_control.h"
#include "puzzle/tiles.h"
#include "runtime/frame_pacer.h"

namespace q {
namespace {

std::uint64_t drawn(test::Harness& h) {
  FrameHash hash;
  hash.add(h.platform().renderer.clear_color());
  for (const DrawCall& c : h.platform().renderer.last_frame()) hash.add(c);
  return hash.value();
}

// Frames until the desktop's clock would rest; false when it would not within `max`.
bool settle(test::Harness& h, int max = 1200) {
  int quiet = 0;
  for (int i = 0; i < max && quiet < FrameClock::kQuietFrames; ++i) {
    const std::uint64_t before = drawn(h);
    h.game().frame();
    quiet = drawn(h) == before && h.game().idle() ? quiet + 1 : 0;
  }
  return quiet >= FrameClock::kQuietFrames;
}

// Everything a frame could change that the player could come to see or hear.
std::string everything(test::Harness& h) {
  Game& g = h.game();
  Object::Json j;
  j["room"] = g.room();
  j["view"] = {g.view_left, g.view_top};
  j["events"] = h.log().events().size();  // sounds, requests, adverts, dialogs
  j["drawn"] = drawn(h);
  for (Object* o : g.objects()) {
    Object::Json f;
    o->fields(f);
    Object::Json timers = Object::Json::array();
    for (const Timer& t : o->timer) timers.push_back(int(t));
    j["objects"].push_back({o->name(), o->x, o->y, o->vspeed, o->image_index, o->alpha, o->scale, o->angle,
                            o->visible, o->sprite, timers, f});
  }
  return j.dump();
}

void solve(test::Harness& h) {
  obj_control* c = h.game().find<obj_control>();
  ASSERT_NE(c, nullptr);
  tap_the_answer(h, *c);
  h.game().frame();
  ASSERT_NE(h.game().find<btn_win>(), nullptr) << "the board was not solved by its own keys";
}

TEST(IdleAudit, AScreenTheClockWouldRestChangesNothingInTenSeconds) {
  struct Start {
    std::string room;
    std::function<void(test::Harness&)> then;
  };
  std::vector<Start> starts;
  const Catalog catalog = game_catalog();
  for (const Room& room : catalog.rooms()) starts.push_back({room.name, nullptr});
  starts.push_back({"room0", solve});
  int checked = 0;
  for (const Start& start : starts) {
    const std::string what = start.room + (start.then ? " solved" : "");
    // -1: the screen as it starts; then a tap on each object it holds.
    for (int tapped = -1;; ++tapped) {
      test::Harness h;
      h.launch_to("room1");
      test::enter(h, start.room);
      if (h.game().room() != start.room) break;  // a screen that moves on at once
      if (start.then) start.then(h);
      SCOPED_TRACE(what + (tapped < 0 ? "" : " after a tap on object " + std::to_string(tapped)));
      if (!settle(h)) break;  // it animates by design
      if (tapped >= 0) {
        std::vector<Object*> all = h.game().objects();
        if (tapped >= int(all.size())) break;
        SCOPED_TRACE(all[std::size_t(tapped)]->name());
        h.tap(*all[std::size_t(tapped)]);
        if (!settle(h)) continue;
      }
      const std::string at_rest = everything(h);
      h.run_frames(600);
      EXPECT_EQ(everything(h), at_rest);
      ++checked;
    }
  }
  EXPECT_GT(checked, 80);  // the screens that rest, and most taps on them
}

}  // namespace
}  // namespace q
