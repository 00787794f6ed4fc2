// When the front end's clock may stop: the game idle and its frames alike, run on a made-up
// counter as the desktop's loop runs it, with events handed in at the times given.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

#include "../harness.h"
#include "../screens/screens_util.h"
#include "platform/draw_list.h"
#include "runtime/frame_pacer.h"

namespace q {
namespace {
constexpr std::uint64_t kSecond = 600000;  // ticks of the made-up counter
constexpr std::uint64_t kFrame = kSecond / 60;

// The desktop's loop without SDL: a frame whenever the clock has one due, else a wait that
// ends at the next frame, or never while the clock sleeps.
class Loop {
 public:
  explicit Loop(test::Harness& h) : h_(h) {}

  // Every frame due up to and at `until`.
  void run_to(std::uint64_t until) {
    for (;;) {
      if (clock.due(now)) {
        const std::uint64_t before = drawn();
        h_.game().frame();
        ++frames;
        clock.frame_ran(h_.game().room_speed(), now, drawn() == before && h_.game().idle());
        continue;
      }
      if (now >= until) return;
      std::optional<std::uint64_t> wait = clock.wait(now);
      now = wait ? std::min(until, now + std::max<std::uint64_t>(*wait, 1)) : until;
    }
  }
  // Input, as the window's events hand it to the game, arriving at `now`.
  void event(const std::function<void(Game&)>& input) {
    input(h_.game());
    clock.event(now);
  }

  FrameClock clock{kSecond, 0};
  std::uint64_t now = 0;
  int frames = 0;

 private:
  std::uint64_t drawn() const {
    FrameHash hash;
    hash.add(h_.platform().renderer.clear_color());
    for (const DrawCall& c : h_.platform().renderer.last_frame()) hash.add(c);
    return hash.value();
  }
  test::Harness& h_;
};

// A still object whose handlers the test sets.
class Thing : public Object {
 public:
  static constexpr const char* kName = "thing";
  Thing() { sprite = "spr_aws", image_speed = 0; }
  std::function<void(Game&, Thing&)> created, timed, pressed, replied;
  bool stirs = false;  // what busy() says
  int timers = 0, presses = 0, replies = 0;
  long long timer_frame = -1, press_frame = -1;

  void on_create(Game& g) override {
    if (created) created(g, *this);
  }
  void on_timer(Game& g, int) override {
    ++timers, timer_frame = g.frame_count();
    if (timed) timed(g, *this);
  }
  void on_press(Game& g) override {
    ++presses, press_frame = g.frame_count();
    if (pressed) pressed(g, *this);
  }
  void on_http(Game& g, const HttpReply&) override {
    ++replies;
    if (replied) replied(g, *this);
  }
  bool busy(const Game&) const override { return stirs; }
};

class Idle : public ::testing::Test {
 protected:
  // A screen of one Thing, `set_up` run on it as it is created.
  void start(std::function<void(Game&, Thing&)> set_up = {}, std::function<void(test::Harness&)> before = {}) {
    catalog.add_factory(Thing::kName, [this, set_up] {
      auto t = std::make_unique<Thing>();
      t->created = set_up;
      return t;
    });
    catalog.add_room({"one", {{Thing::kName, 320, 568}}, nullptr});
    h = std::make_unique<test::Harness>(catalog);
    if (before) before(*h);
    h->start();
    loop = std::make_unique<Loop>(*h);
  }
  Thing& thing() { return *h->game().find<Thing>(); }

  Catalog catalog;
  std::unique_ptr<test::Harness> h;
  std::unique_ptr<Loop> loop;
};

TEST_F(Idle, AStillScreenSleepsAfterAFewFramesAndAnEventWakesItAtOnce) {
  start();
  loop->run_to(10 * kSecond);
  // The first frame draws something new, then a few alike, then nothing for ten seconds.
  EXPECT_EQ(loop->frames, 1 + FrameClock::kQuietFrames);
  EXPECT_TRUE(loop->clock.asleep());
  EXPECT_FALSE(loop->clock.wait(loop->now).has_value());

  const int before = loop->frames;
  loop->event([](Game& g) { g.touch_down(320, 568); });
  loop->run_to(loop->now);  // no time passes: the touch's frame runs at once
  EXPECT_EQ(loop->frames, before + 1);
  EXPECT_EQ(thing().presses, 1);
  // Held: awake at 60 frames a second from the touch on, with no burst of missed frames.
  loop->run_to(loop->now + kSecond);
  EXPECT_EQ(loop->frames, before + 61);
  loop->event([](Game& g) { g.touch_up(320, 568); });
  loop->run_to(loop->now + 10 * kSecond);
  EXPECT_TRUE(loop->clock.asleep());
  EXPECT_LE(loop->frames, before + 61 + 1 + FrameClock::kQuietFrames);
}

TEST_F(Idle, AnAlarmKeepsItAwakeUntilItIsDueAndFiresOnTime) {
  start([](Game&, Thing& t) { t.timer[3] = 600; });  // ten seconds, with nothing on the screen changing
  loop->run_to(20 * kSecond);
  EXPECT_EQ(thing().timers, 1);
  EXPECT_EQ(thing().timer_frame, 599);  // the 600th frame, counted from 0
  // The frame it fired in changed nothing seen: the first of the quiet ones.
  EXPECT_EQ(loop->frames, 600 + FrameClock::kQuietFrames - 1);
  EXPECT_TRUE(loop->clock.asleep());
}

TEST_F(Idle, AnAlarmSetByATouchAfterAnIdleStretchCountsFromTheTouch) {
  start([](Game&, Thing& t) { t.pressed = [](Game&, Thing& me) { me.timer[0] = 120; }; });
  loop->run_to(30 * kSecond);
  ASSERT_TRUE(loop->clock.asleep());
  const long long pressed_at = loop->frames;
  loop->event([](Game& g) {
    g.touch_down(320, 568);
    g.touch_up(320, 568);
  });
  loop->run_to(40 * kSecond);
  EXPECT_EQ(thing().timers, 1);
  EXPECT_EQ(thing().timer_frame - thing().press_frame, 120);
  EXPECT_EQ(thing().press_frame, pressed_at);
}

TEST_F(Idle, AReplyInFlightKeepsItAwakeUntilItIsHandedOver) {
  start([](Game& g, Thing&) { g.services().http.get("http://example.test/list"); },
        [](test::Harness& h) { h.platform().http.responder = [](const std::string&) { return std::nullopt; }; });
  loop->run_to(5 * kSecond);
  EXPECT_EQ(loop->frames, 301);  // 60 a second, from 0 to 5 s
  EXPECT_FALSE(loop->clock.asleep());
  h->platform().http.deliver(h->platform().http.waiting().front().id, 200, "ok");
  loop->run_to(10 * kSecond);
  EXPECT_EQ(thing().replies, 1);
  EXPECT_TRUE(loop->clock.asleep());
}

// Anything that changes by itself keeps the game awake; an image index that shows no other
// frame, or a busy object that settles, does not.
TEST_F(Idle, WhatMovesByItselfKeepsItAwake) {
  struct Case {
    const char* what;
    std::function<void(Game&, Thing&)> set_up;
    bool awake;
  };
  const Case cases[] = {
      {"a falling object", [](Game&, Thing& t) { t.vspeed = 0.001; }, true},
      {"an animated image", [](Game&, Thing& t) { t.sprite = "spr_btn_lang", t.image_speed = 0.01; }, true},
      {"a single-frame image with an image speed", [](Game&, Thing& t) { t.image_speed = 1; }, false},
      {"an object whose step counts", [](Game&, Thing& t) { t.stirs = true; }, true},
      {"a frozen timer", [](Game& g, Thing& t) { t.timer[0] = 5, g.deactivate(t); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    catalog = Catalog();
    start(c.set_up);
    loop->run_to(3 * kSecond);
    EXPECT_EQ(!loop->clock.asleep(), c.awake);
    EXPECT_EQ(loop->frames >= 180, c.awake);
  }
}

// The game's own screens: the home screen and a board rest once their requests have failed;
// the level map's highlight turns for as long as it is shown.
TEST(IdleScreens, HomeAndBoardRestTheMapTurns) {
  test::Harness h;
  h.launch_to("room1");
  EXPECT_TRUE(h.run_until(120, [&] { return h.game().idle(); }));
  test::enter(h, "room0");
  EXPECT_TRUE(h.run_until(120, [&] { return h.game().idle(); }));
  test::enter(h, "room_map");
  EXPECT_FALSE(h.run_until(120, [&] { return h.game().idle(); }));
}

}  // namespace
}  // namespace q
