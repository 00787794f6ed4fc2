// The navigation buttons and timed moves, pressed and released as a player would.
#include <gtest/gtest.h>

#include "screens/nav_buttons.h"
#include "screens_util.h"

namespace q {
namespace {
using test::Harness;

struct Move {
  const char* room;    // where the button stands
  const char* object;
  double press_alpha;  // 1: no press look
  bool click;
  const char* to;      // the screen entered by a release over it
};

// Every button that acts on a release over it, on a screen where it stands.
constexpr Move kReleaseMoves[] = {
    {"room_rank", "btn_next", 0.7, true, "room0"},
    {"room_map", "btn_go_game", 0.7, true, "room0"},
    {"room_quiz", "btn_go_game", 0.7, true, "room0"},
    {"room1", "btn_quiz", 0.8, false, "room_quiz"},
    {"room1", "object69", 0.7, true, "room_rank"},
    {"room_rank", "obj_main", 0.8, false, "room1"},
    {"room_quiz", "obj_main", 0.8, false, "room1"},
    {"room_map", "object16", 1, false, "room1"},
};

struct NavButtons : ::testing::Test {
  NavButtons() { h.launch_to("room1"); }
  Harness h;
};

TEST_F(NavButtons, EachMovesOnAReleaseOverItWithItsPressLookAndSound) {
  for (const Move& m : kReleaseMoves) {
    SCOPED_TRACE(std::string(m.object) + " on " + m.room);
    test::enter(h, m.room);
    Object& b = test::the(h.game(), m.object);
    const double cx = (b.bounds().left + b.bounds().right) / 2, cy = (b.bounds().top + b.bounds().bottom) / 2;
    h.log().drain();
    h.press(cx, cy);
    EXPECT_EQ(b.alpha, m.press_alpha);
    EXPECT_EQ(h.game().room(), m.room);  // nothing moves on the press
    h.release(cx, cy);
    EXPECT_EQ(h.game().room(), m.to);
    EXPECT_EQ(test::sounds(h, "sound0"), m.click ? 1 : 0);
  }
}

TEST_F(NavButtons, AReleaseOutsideOnlyRestoresTheAlpha) {
  for (const Move& m : kReleaseMoves) {
    SCOPED_TRACE(std::string(m.object) + " on " + m.room);
    test::enter(h, m.room);
    Object& b = test::the(h.game(), m.object);
    h.log().drain();
    h.press((b.bounds().left + b.bounds().right) / 2, (b.bounds().top + b.bounds().bottom) / 2);
    h.release(b.bounds().right + 2, b.bounds().bottom + 2);  // slid off before letting go
    EXPECT_EQ(h.game().room(), m.room);
    EXPECT_EQ(b.alpha, 1);
    EXPECT_EQ(test::sounds(h, "sound0"), 0);
  }
}

TEST_F(NavButtons, Object40MovesHomeOnThePressEvenWhenTheTouchSlidesOff) {
  test::enter(h, "room0");
  Object& home = test::the(h.game(), "object40");
  h.log().drain();
  h.press(home.x, home.y);
  EXPECT_EQ(h.game().room(), "room1");
  EXPECT_EQ(test::sounds(h, "sound0"), 1);  // on the press, not on a release
  h.game().touch_move(600, 600);
  h.release(600, 600);
  EXPECT_EQ(h.game().room(), "room1");
  EXPECT_EQ(test::sounds(h, "sound0"), 1);
}

TEST_F(NavButtons, ObjRerankBuildsTheScreenAgain) {
  test::enter(h, "room_rank");
  Object& first = test::the(h.game(), "obj_rerank");
  first.x += 3;  // a mark that a rebuilt screen would not carry
  h.log().drain();
  h.tap(first);
  EXPECT_EQ(h.game().room(), "room_rank");
  EXPECT_EQ(test::the(h.game(), "obj_rerank").x, 320);
  EXPECT_EQ(test::sounds(h, "sound0"), 1);
}

TEST_F(NavButtons, BtnNextSetsPageToZeroWhenItsScreenIsEnteredNotWhenTapped) {
  h.game().globals().page = 6;
  test::enter(h, "room_rank");
  EXPECT_EQ(h.game().globals().page, 0);
  h.game().globals().page = 4;  // as if turned since: a tap only moves
  h.tap(test::the(h.game(), "btn_next"));
  EXPECT_EQ(h.game().room(), "room0");
  EXPECT_EQ(h.game().globals().page, 4);
}

TEST_F(NavButtons, TheMapOpensOnItsFirstPageAfterAVisitToTheRanking) {
  test::enter(h, "room_map");
  h.tap(test::the(h.game(), "btn_map_next"));
  h.tap(test::the(h.game(), "btn_map_next"));
  EXPECT_EQ(h.game().globals().page, 2);
  h.tap(test::the(h.game(), "object16"));
  h.tap(test::the(h.game(), "object69"));
  h.tap(test::the(h.game(), "obj_main"));
  h.tap(test::the(h.game(), "object9"));
  ASSERT_TRUE(h.run_until(2 * goto_room::kWait + 2, [&] { return h.game().room() == "room_map"; }));
  EXPECT_EQ(h.game().globals().page, 0);
  EXPECT_EQ(test::named(h.game(), "btn_map_prevoid").size(), 0u);
}

TEST_F(NavButtons, StartPassesThroughRoom2AndRoom4ToTheMap) {
  h.tap(test::the(h.game(), "object9"));
  EXPECT_EQ(h.game().room(), "room2");
  h.run_frames(goto_room::kWait - 1);
  EXPECT_EQ(h.game().room(), "room2");
  h.run_frames(1);
  EXPECT_EQ(h.game().room(), "room4");
  h.run_frames(goto_room::kWait);
  EXPECT_EQ(h.game().room(), "room_map");
}

TEST_F(NavButtons, AMoveDropsAGotoRoomThatHasNotFired) {
  test::enter(h, "room2");
  h.run_frames(goto_room::kWait / 2);
  test::enter(h, "room1");
  h.run_frames(goto_room::kWait);
  EXPECT_EQ(h.game().room(), "room1");
}

// Every object kind of this folder stands on some screen a player can reach.
TEST(ScreenOrder, EveryNavigationAndMapObjectStandsOnAScreen) {
  Catalog c = game_catalog();
  for (const char* name : {"ads_con", "obj_device", "goto_room", "btn_next", "btn_go_game", "btn_quiz", "object69",
                           "obj_rerank", "object40", "obj_main", "object16", "btn_lang", "obj_control_map", "object9"}) {
    bool placed = false;
    for (const Room& r : c.rooms())
      for (const Placement& p : r.objects) placed = placed || p.object == name;
    EXPECT_TRUE(placed) << name;
  }
  // btn_next would hold the map on page 0 if it stood there, since every page turn re-enters.
  for (const Placement& p : c.room("room_map")->objects) EXPECT_NE(p.object, "btn_next");
}

}  // namespace
}  // namespace q
