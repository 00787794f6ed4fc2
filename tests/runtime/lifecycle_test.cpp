// Holds the runtime to the lifecycle contract written at the top of runtime/game.h.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "../harness.h"

namespace q {
namespace {

using Log = std::vector<std::string>;

// An object that writes every handler it receives into a shared log, and runs a hook.
class Probe : public Object {
 public:
  // The log belongs to the fixture and is shared by the probes, so its entries give the order
  // across objects as well as within one.
  Probe(Log& log, std::string tag) : log_(log), tag_(std::move(tag)) { sprite = "spr_probe"; }
  // Runs inside each handler and is given the entry's name, such as "timer2", so one hook can act
  // in a chosen phase. A hook set after start() has missed "create"; to act there it must be set
  // in the factory.
  std::function<void(Game&, Probe&, const std::string&)> hook;

  void on_create(Game& g) override { note(g, "create"); }
  void on_step(Game& g) override { note(g, "step"); }
  void on_timer(Game& g, int t) override { note(g, "timer" + std::to_string(t)); }
  void on_press(Game& g) override { note(g, "press"); }
  void on_release(Game& g) override { note(g, "release"); }
  void on_global_release(Game& g) override { note(g, "global_release"); }
  void on_hold(Game& g) override { note(g, "hold"); }
  void on_key(Game& g, const TypedKey& k) override { note(g, "key" + k.text); }
  void on_draw(Game& g) override { note(g, "draw"); }
  void on_draw_end(Game& g) override { note(g, "draw_end"); }
  void on_http(Game& g, const HttpReply& r) override { note(g, "http" + std::to_string(r.id)); }
  void on_dialog(Game& g, const DialogReply& r) override { note(g, "dialog" + std::to_string(r.result)); }
  void on_outside(Game& g) override { note(g, "outside"); }
  void on_leave(Game& g) override { note(g, "leave"); }
  void on_destroy(Game& g) override { note(g, "destroy"); }

 private:
  // The entry is written before the hook runs, so whatever the hook sets off is logged after the
  // handler that caused it.
  void note(Game& g, const std::string& what) {
    log_.push_back(tag_ + ":" + what);
    if (hook) hook(g, *this, what);
  }
  Log& log_;
  std::string tag_;
};

// A test completes the catalog first, then calls start() or start_under(), which build the harness
// from it. Rooms and factories added after that are not part of the order these tests use.
class Lifecycle : public ::testing::Test {
 protected:
  Lifecycle() {
    // The tag serves as both factory name and log prefix. It is captured by value because the loop
    // variable is gone when the factory runs.
    for (const char* tag : {"a", "b", "c"})
      catalog.add_factory(tag, [this, tag] { return std::make_unique<Probe>(log, tag); });
    // a and b stand 200 px apart, so a touch at the centre of one misses the other.
    catalog.add_room({"one", {{"a", 100, 100}, {"b", 300, 100}}, nullptr});
    catalog.add_room({"two", {{"c", 100, 100}}, [this](Game&) { log.push_back("two:entry"); }});
  }
  void start() {
    h = std::make_unique<test::Harness>(catalog);
    h->start();
    // Drops the entries made while the first screen was built, so a test compares only what it
    // caused. start_under() keeps them, and its tests clear the log themselves.
    log.clear();
  }
  // Starts with a sheet laid over the game, as the desktop lays its share sheet.
  void start_under(Overlay& sheet) {
    h = std::make_unique<test::Harness>(catalog);
    h->platform().services.overlays.push_back(&sheet);
    h->start();
  }
  // Throws when no object has the name, so a hook that asks for a destroyed object fails loudly.
  // The cast holds because the factories in these tests make nothing but probes. The reference is
  // good only while that object lives.
  Probe& obj(const std::string& name) {
    for (Object* o : h->game().objects())
      if (o->name() == name) return static_cast<Probe&>(*o);
    throw std::runtime_error("no " + name);
  }
  Log only(const std::string& tag) const {
    Log out;
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    for (const auto& e : log)
      if (e.rfind(tag + ":", 0) == 0) out.push_back(e);
    return out;
  }
  Log log;
  Catalog catalog;
  std::unique_ptr<test::Harness> h;
};

TEST_F(Lifecycle, AFrameRunsTimersTouchesStepThenDrawingInThatOrder) {
  start();
  // A timer of 1 runs out in the very next frame, which puts it in the same list as the press.
  obj("a").timer[2] = 1;
  h->press(100, 100);
  EXPECT_EQ(only("a"), (Log{"a:timer2", "a:press", "a:hold", "a:step", "a:draw", "a:draw_end"}));
  log.clear();
  h->release(100, 100);
  EXPECT_EQ(only("a"), (Log{"a:release", "a:global_release", "a:step", "a:draw", "a:draw_end"}));
  // b is elsewhere: it hears only the release anywhere.
  EXPECT_EQ(only("b")[0], "b:global_release");
}

TEST_F(Lifecycle, TypedKeysFollowTheTouchesInOrderAndAreHeardOnce) {
  start();
  Game& g = h->game();
  for (TypedKey& k : typed_keys("xกy")) g.key_typed(std::move(k));
  // The release is far from both objects, so a hears only the release anywhere, and the three
  // queued keys follow it before the step.
  h->release(500, 500);
  EXPECT_EQ(only("a"), (Log{"a:global_release", "a:keyx", "a:keyก", "a:keyy", "a:step", "a:draw", "a:draw_end"}));
  log.clear();
  h->run_frames(1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "a:keyx"), 0);
  // Keys typed while a native question is open go nowhere, even once it is answered.
  Dialog d;
  d.kind = DialogKind::native;
  d.text = "?";
  d.buttons = {"a", "b"};
  g.dialogs().open(std::move(d));
  // A key that was merely held back would come out in the frame after the answer, so the log is
  // checked only then.
  g.key_typed({TypedKey::Kind::text, "z"});
  h->run_frames(1);
  g.dialogs().answer_native(1);
  h->run_frames(1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "a:keyz"), 0);
}

TEST(TypedKeys, TextSplitsIntoCharactersAndDropsWhatIsNoCharacter) {
  auto texts = [](std::string_view s) {
    std::vector<std::string> out;
    for (const TypedKey& k : typed_keys(s)) out.push_back(k.text);
    return out;
  };
  // The split is by code point, not by what looks like one letter: น้ำ gives the consonant, the
  // tone mark and the vowel as three keys.
  EXPECT_EQ(texts("aน้ำ"), (std::vector<std::string>{"a", "น", "้", "ำ"}));
  EXPECT_EQ(texts("a\x01\tb"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(texts("\xE0\xB8"), std::vector<std::string>{});       // cut short
  // 0xFF never occurs in UTF-8 and 0x80 only continues a character. The x between them survives,
  // so reading goes on after a bad byte.
  EXPECT_EQ(texts("\xFFx\x80"), (std::vector<std::string>{"x"}));  // stray bytes
}

TEST_F(Lifecycle, AMoveWaitsForTheHandlerThenSkipsTheRestOfTheFrame) {
  start();
  bool rest_of_handler_ran = false;
  obj("a").hook = [&](Game& g, Probe&, const std::string& what) {
    if (what != "step") return;
    // The request is only noted here. The room changes once the handler returns, which is why the
    // next line still sees "one".
    g.goto_room("two");
    rest_of_handler_ran = g.room() == "one";  // still on the old screen inside the handler
  };
  h->run_frames(1);
  EXPECT_TRUE(rest_of_handler_ran);
  EXPECT_EQ(h->game().room(), "two");
  // b never got its step: the move came first. Both heard they were leaving; c was created,
  // the entry code ran after it, and the new screen was drawn in the same frame.
  EXPECT_EQ(log, (Log{"a:step", "a:leave", "b:leave", "c:create", "two:entry", "c:draw", "c:draw_end"}));
}

TEST_F(Lifecycle, AMoveAskedInACreationHandlerStopsTheScreenBeingBuilt) {
  catalog.add_factory("mover", [this] {
    auto p = std::make_unique<Probe>(log, "mover");
    p->hook = [](Game& g, Probe&, const std::string& what) {
      if (what == "create") g.goto_room("two");
    };
    return p;
  });
  // The mover is listed before a, so the move is asked for while this room's a does not exist yet.
  catalog.add_room({"three", {{"mover", 0, 0}, {"a", 0, 0}}, [this](Game&) { log.push_back("three:entry"); }});
  start();
  // script() carries out the move when the function it runs has returned, so the room can be
  // checked without running a frame.
  h->game().script([&] { h->game().goto_room("three"); });
  EXPECT_EQ(h->game().room(), "two");
  EXPECT_EQ(only("a"), (Log{"a:leave"}));  // the "a" of room three was never made
  EXPECT_TRUE(std::find(log.begin(), log.end(), "three:entry") == log.end());
  EXPECT_EQ(log.back(), "two:entry");
}

TEST_F(Lifecycle, ANewObjectJoinsThePhasesAfterTheOneThatCreatedIt) {
  start();
  obj("a").hook = [&](Game& g, Probe&, const std::string& what) {
    // The frame check keeps this to one creation. c is made while the steps are under way, so it
    // gets no step in this frame but is drawn in it.
    if (what == "step" && g.frame_count() == 0) g.create("c", 500, 500);
  };
  h->run_frames(1);
  EXPECT_EQ(only("c"), (Log{"c:create", "c:draw", "c:draw_end"}));
}

TEST_F(Lifecycle, ADestroyedObjectHearsNothingMoreAndIsNotFound) {
  start();
  obj("a").hook = [&](Game& g, Probe&, const std::string& what) {
    // a steps before b, so b loses its step and drawing in this very frame. Without the frame
    // check, the second frame would look b up again and obj() would throw.
    if (what == "step" && g.frame_count() == 0) g.destroy(obj("b"));
  };
  h->run_frames(2);
  EXPECT_EQ(only("b"), (Log{"b:destroy"}));
  for (Object* o : h->game().objects()) EXPECT_NE(o->name(), "b");
}

TEST_F(Lifecycle, DeactivationFreezesTimersUntilActivation) {
  start();
  Probe& a = obj("a");
  a.timer[0] = 3;
  h->run_frames(1);  // 2 frames left
  h->game().deactivate(a);
  log.clear();
  h->run_frames(10);
  EXPECT_TRUE(only("a").empty());
  EXPECT_EQ(a.timer[0], 2);
  h->game().activate(a);
  // The timer stood at 2 through ten frozen frames. This frame takes it to 1 and nothing fires;
  // the next takes it to 0 and it does.
  h->run_frames(1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "a:timer0"), 0);
  h->run_frames(1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "a:timer0"), 1);
}

TEST_F(Lifecycle, ATimerSetInAFrameFirstCountsInTheNextWhicheverHandlerSetIt) {
  start();
  // Set in frame F by a reply (phase 1), by an earlier timer of the same object (phase 2), by
  // b's timer for a (a later object's handler), by a step and between frames: each fires
  // exactly 3 frames on.
  std::map<int, long long> set_in;
  // Records the frame in which a timer was set to 3. Set in frame 0, it must fire in frame 3: if
  // the frame that set it also counted, the difference below would be 2.
  auto arm = [&](Game& g, Probe& p, int t) {
    p.timer[t] = 3;
    set_in[t] = g.frame_count();
  };
  obj("a").hook = [&](Game& g, Probe& p, const std::string& what) {
    if (what.rfind("http", 0) == 0) arm(g, p, 5);
    if (what == "timer0") arm(g, p, 1);
    if (what == "step" && g.frame_count() == 0) arm(g, p, 2);
  };
  obj("b").hook = [&](Game& g, Probe&, const std::string& what) {
    if (what == "timer0") arm(g, obj("a"), 3);
  };
  std::map<int, long long> fired_in;
  // The first hook is copied because the next assignment replaces it. The new one notes the firing
  // and then calls the copy, so the arming still happens.
  auto a_hook = obj("a").hook;
  obj("a").hook = [&, a_hook](Game& g, Probe& p, const std::string& what) {
    if (what.rfind("timer", 0) == 0 && what != "timer0") fired_in[std::stoi(what.substr(5))] = g.frame_count();
    a_hook(g, p, what);
  };
  // Both run out in frame 0: a's own sets its timer 1, and b's sets a's timer 3.
  obj("a").timer[0] = 1;
  obj("b").timer[0] = 1;
  h->platform().http.get("http://x.example/");
  obj("a").timer[4] = 3;
  // With the count at 0 this records -1, so the timer should fire in frame 2, having counted in
  // frames 0, 1 and 2.
  set_in[4] = h->game().frame_count() - 1;  // between frames: as if set at the end of the last
  h->run_frames(6);
  for (int t : {1, 2, 3, 4, 5}) {
    // Checked first because fired_in[t] would add a zero for a missing timer and hide that it
    // never fired.
    ASSERT_TRUE(fired_in.count(t)) << "timer " << t;
    EXPECT_EQ(fired_in[t] - set_in[t], 3) << "timer " << t;
  }
}

TEST_F(Lifecycle, ADeactivatedObjectGetsNoTouchesOrRepliesAndIsNotDrawn) {
  start();
  h->game().deactivate(obj("a"));
  h->platform().http.get("http://x.example/");
  h->tap(100, 100);
  h->run_frames(1);
  EXPECT_TRUE(only("a").empty());
  // b did hear something, so a's silence comes from its being inactive and not from frames that
  // failed to run.
  EXPECT_FALSE(only("b").empty());
  // obj() still finds a: an inactive object stays in the game's list, unlike a destroyed one.
  EXPECT_FALSE(obj("a").active());
}

TEST_F(Lifecycle, RepliesAreOfferedToEveryListenerInCreationOrder) {
  start();
  int id = h->platform().http.get("http://x.example/");
  Dialog q;
  q.kind = DialogKind::native, q.title = "t", q.text = "m", q.buttons = {"A", "B"};
  h->game().dialogs().open(std::move(q));
  // Answered before any frame runs, so both replies wait for the same frame. The HTTP reply goes
  // to a and b before the dialog's reply goes to either.
  h->game().dialogs().answer_native(0);
  h->run_frames(1);
  std::string http = "http" + std::to_string(id);
  EXPECT_EQ((Log{log[0], log[1], log[2], log[3]}), (Log{"a:" + http, "b:" + http, "a:dialog0", "b:dialog0"}));
}

TEST_F(Lifecycle, AModalDialogHoldsTheScreenStillUntilAnswered) {
  start();
  // If the timer ran under the dialog, it would fire in the second of the five frames. It fires
  // only in the two frames after the answer.
  obj("a").timer[0] = 2;
  bool closed = false;
  Dialog d;
  d.text = "hello";  // a message box
  d.on_close = [&](Game&) { closed = true; };
  h->game().dialogs().open(d);
  h->run_frames(5);
  EXPECT_EQ(only("a"), (Log{"a:draw", "a:draw_end", "a:draw", "a:draw_end", "a:draw", "a:draw_end", "a:draw",
                            "a:draw_end", "a:draw", "a:draw_end"}));
  EXPECT_TRUE(h->game().dialogs().ok(h->game()));
  EXPECT_TRUE(closed);
  h->run_frames(2);
  EXPECT_EQ(std::count(log.begin(), log.end(), "a:timer0"), 1);
}

TEST_F(Lifecycle, AnObjectMovingOffTheScreenHearsItOnce) {
  start();
  Probe& a = obj("a");
  a.vspeed = -60;  // 100 px tall with its origin in the middle: gone after three frames
  // y goes 100, 40, -20, -80, and the lower edge, 50 below it, passes 0 in the third frame. The
  // seven frames after that leave it outside without another call.
  h->run_frames(10);
  EXPECT_EQ(std::count(log.begin(), log.end(), "a:outside"), 1);
  EXPECT_LT(a.y, -50);
}

TEST_F(Lifecycle, RestartingAScreenBuildsItAnew) {
  start();
  Probe* before = &obj("a");
  h->game().script([&] { h->game().restart_room(); });
  EXPECT_EQ(h->game().room(), "one");
  EXPECT_NE(&obj("a"), before);
  // Both old objects hear that they are leaving before either new one is created, and leaving a
  // screen brings no "destroy".
  EXPECT_EQ(log, (Log{"a:leave", "b:leave", "a:create", "b:create"}));
}

TEST_F(Lifecycle, TheNextScreenFollowsTheOrderAndEndingStopsTheGame) {
  start();
  // The order is the one in which the fixture added the rooms: "one", then "two".
  h->game().script([&] { h->game().goto_next_room(); });
  EXPECT_EQ(h->game().room(), "two");
  h->game().script([&] { h->game().end_game(); });
  EXPECT_TRUE(h->game().ended());
  EXPECT_TRUE(h->log().contains("end", true));
}

}  // namespace
}  // namespace q

namespace q {
namespace {

struct TestSheet : Overlay {
  bool shown = false;
  bool whole = false;  // a card over the whole screen rather than a strip
  int ticks = 0, draws = 0;
  std::vector<std::pair<double, double>> touches;
  bool open() const override { return shown; }
  // As a strip it covers y from 1000 down at any x, so an object at y 1050 is under it and one at
  // y 100 is not.
  bool covers(double, double y) const override { return whole || y >= 1000; }
  void tick() override { ++ticks; }
  void draw(Renderer&, int, int) override { ++draws; }
  void touch(double x, double y) override { touches.emplace_back(x, y); }
};

TEST_F(Lifecycle, AnOpenSheetTakesTheTouchesItCoversWhileTheScreenRunsOn) {
  catalog.add_room({"low", {{"a", 100, 1050}}, nullptr});
  TestSheet sheet;
  start_under(sheet);
  // Asked for outside script(), so the frame run next is what brings the new room in.
  h->game().goto_room("low");
  h->run_frames(1);
  sheet.shown = true;
  log.clear();
  h->tap(100, 1050);
  EXPECT_EQ(sheet.touches, (std::vector<std::pair<double, double>>{{100, 1050}}));
  // The covered tap gives a neither a press nor the release anywhere, yet a goes on stepping,
  // which it would not do under a modal dialog.
  EXPECT_EQ(only("a"), (Log{"a:step", "a:draw", "a:draw_end", "a:step", "a:draw", "a:draw_end"}));
  EXPECT_EQ(sheet.draws, 2);
  sheet.shown = false;
  log.clear();
  h->tap(100, 1050);
  EXPECT_EQ(sheet.touches.size(), 1u);
  EXPECT_EQ(only("a")[0], "a:press");
  // One frame to enter the room and two for each of the two taps make 5, so the sheet ticks while
  // closed too.
  EXPECT_EQ(sheet.ticks, 5);
  EXPECT_EQ(sheet.draws, 2);  // only while open
}

TEST_F(Lifecycle, ASheetLeavesTheTouchesOutsideItToTheScreen) {
  TestSheet sheet;
  start_under(sheet);
  sheet.shown = true;
  log.clear();
  h->tap(100, 100);
  EXPECT_TRUE(sheet.touches.empty());
  EXPECT_EQ(only("a")[0], "a:press");
}

TEST_F(Lifecycle, TypingPassesAStripSheetButNotACardOverTheScreen) {
  TestSheet sheet;
  start_under(sheet);
  sheet.shown = true;
  log.clear();
  h->game().key_typed({TypedKey::Kind::text, "a"});
  h->run_frames(1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "a:keya"), 1);
  // Only the answer of covers() changes between the two halves, so that alone decides whether a
  // typed key reaches the objects.
  sheet.whole = true;
  h->game().key_typed({TypedKey::Kind::text, "b"});
  h->run_frames(1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "a:keyb"), 0);
}

}  // namespace
}  // namespace q
