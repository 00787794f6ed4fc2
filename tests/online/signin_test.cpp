// Signing in as a player would: a tap on a sign-in button, the client's answers, the checks.
#include <gtest/gtest.h>

#include "online/signin.h"
#include "online_util.h"

namespace q {
namespace {
using test::Harness;

// Plays sign-ins against a scripted Facebook client and follows them through the globals, the log
// and the room. A tap logs in and starts a timer that checks once a second; an authorised status
// sets Auth, then the id and name are fetched, and finding them leads on to the ranking. Tests set
// the client's status and fields before the tap, or change them between checks, since the game
// reads them as it goes.
struct SignInTest : ::testing::Test {
  SignInTest() {
    h.launch_to("room1");
    test::enter(h, "room_quiz");  // holds a facebook_ini and no ranking rows
  }
  Object& button() { return test::the(h.game(), "facebook_ini"); }
  Harness h;
};

TEST_F(SignInTest, AuthorisedBeforeTheFirstCheckOpensTheRankingAboutThreeSecondsLater) {
  h.platform().facebook.status = "AUTHORISED";
  h.platform().facebook.me = Facebook::Fields{{"id", "10203"}, {"name", "สมชาย ใจดี"}};
  h.log().drain();
  h.tap(button());
  const long long released = h.game().frame_count();
  EXPECT_EQ(test::sounds(h, "sound0"), 1);
  EXPECT_TRUE(h.log().contains("facebook_init", true));
  EXPECT_TRUE(h.log().contains("facebook_login", EventLog::Json{"public_profile", "user_friends"}));
  // The steps fall 60 frames apart after the release: Auth is set at 60, the id is found at 120
  // and the ranking opens at 180. The limit of 400 only keeps a broken sign-in from looping on.
  ASSERT_TRUE(h.run_until(400, [&] { return !h.game().globals().fac_id.empty(); }));
  const long long found = h.game().frame_count();  // after the frame that found the id
  EXPECT_EQ(h.game().room(), "room_quiz");
  ASSERT_TRUE(h.run_until(400, [&] { return h.game().room() == "room_rank"; }));
  EXPECT_EQ(h.game().frame_count() - found, 60) << "one second after the id is found, exactly";
  EXPECT_EQ(h.game().frame_count() - released, 180) << "a check a second, three in all";
  EXPECT_EQ(h.game().globals().fac_id, "10203");
  EXPECT_EQ(h.game().globals().name, "สมชาย ใจดี");
  EXPECT_EQ(h.log().count("facebook_graph"), 1) << "asked for only once Auth was 1";
}

TEST_F(SignInTest, ACancelledLoginKeepsCheckingEverySecondWithAuthAtZero) {
  h.platform().facebook.status = "FAILED";
  h.tap(button());
  h.run_frames(60 * 5);
  EXPECT_EQ(h.game().room(), "room_quiz");
  EXPECT_EQ(h.game().globals().Auth, 0);
  EXPECT_EQ(h.game().dialogs().current(), nullptr);
  EXPECT_GT(button().timer[0], 0) << "still checking";
  // No new tap follows: the check still running picks up the changed status by itself.
  h.platform().facebook.status = "AUTHORISED";
  h.platform().facebook.me = Facebook::Fields{{"id", "5"}};
  // The limit of 200 covers the longest wait: up to 60 frames to the next check, 60 more to the id
  // and 60 to the room, 180 in all.
  EXPECT_TRUE(h.run_until(200, [&] { return h.game().room() == "room_rank"; }));
  EXPECT_EQ(h.game().globals().name, "") << "no name in the reply is empty text";
}

// Half a second into the checks the login turns authorised; a second release then logs in
// again, and the next check comes a full second after it, not at the first series' time.
TEST_F(SignInTest, ASecondReleaseDuringTheChecksLogsInAgainAndRestartsTheWait) {
  h.platform().facebook.status = "FAILED";
  h.log().drain();
  h.tap(button());
  h.run_frames(30);
  h.platform().facebook.status = "AUTHORISED";
  h.tap(button());
  const long long released = h.game().frame_count();
  EXPECT_EQ(h.log().count("facebook_login"), 2);
  ASSERT_TRUE(h.run_until(120, [&] { return h.game().globals().Auth == 1; }));
  // The first wait was already about 30 frames old at the second release, so without a restart
  // this difference would be near 30 instead of 60.
  EXPECT_EQ(h.game().frame_count() - released, 60);
}

TEST_F(SignInTest, AGraphReplyWithoutIdLeavesTheScreenAndGlobalsAlone) {
  h.platform().facebook.status = "AUTHORISED";
  h.platform().facebook.me = Facebook::Fields{{"name", "nobody"}};
  h.tap(button());
  // These 360 frames are twice the 180 that a complete sign-in takes, so a late change of room
  // would show as well.
  h.run_frames(60 * 6);
  EXPECT_EQ(h.game().room(), "room_quiz");
  EXPECT_EQ(h.game().globals().fac_id, "");
  EXPECT_EQ(h.game().globals().Auth, 1);
  // Auth is already 1, but with no id found the object stays, and repeated checks must not add a
  // second one.
  EXPECT_EQ(test::named(h.game(), "obj_get_id").size(), 1u);
}

TEST_F(SignInTest, OfflineShowsTheMessageAfterTheSoundAndLogsNothingIn) {
  h.platform().device.net_on = false;
  h.log().drain();
  h.tap(button());
  ASSERT_NE(h.game().dialogs().current(), nullptr);
  EXPECT_EQ(h.game().dialogs().current()->text, "not internet.!");
  EXPECT_EQ(test::sounds(h, "sound0"), 1);
  EXPECT_EQ(h.log().count("facebook_login"), 0);
  // At -1 the timer is idle: no check was scheduled, whereas a sign-in under way keeps it above
  // zero.
  EXPECT_EQ(button().timer[0], -1);
}

TEST_F(SignInTest, AnEarlierSignInOnlySetsAuth) {
  // A non-empty id is what marks the earlier sign-in. With it no obj_get_id appears, so the id is
  // not fetched again and the room stays.
  h.game().globals().fac_id = "1";
  h.platform().facebook.status = "AUTHORISED";
  h.tap(button());
  h.run_frames(60 * 4);
  EXPECT_EQ(h.game().globals().Auth, 1);
  EXPECT_TRUE(test::named(h.game(), "obj_get_id").empty());
  EXPECT_EQ(h.game().room(), "room_quiz");
}

TEST_F(SignInTest, TheMenuButtonForgetsTheSignInAndShowsItsOwnPressLook) {
  Globals& v = h.game().globals();
  v.fac_id = "1", v.name = "a", v.Auth = 1;
  // Creating the button is enough to wipe all three globals; they are checked before any press.
  Object* b = h.game().create("btn_facerank", 320, 600);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(v.fac_id, "");
  EXPECT_EQ(v.name, "");
  EXPECT_EQ(v.Auth, 0);
  h.log().drain();
  h.press(320, 600);
  EXPECT_DOUBLE_EQ(b->alpha, 0.8);
  h.release(320, 600);
  EXPECT_EQ(test::sounds(h, "sound0"), 0);
  EXPECT_EQ(h.log().count("facebook_login"), 1);
  EXPECT_DOUBLE_EQ(b->alpha, 1);
}

TEST_F(SignInTest, TheFeedPostsSignInStartsAtItsCreationUnseenAndSilent) {
  h.platform().facebook.status = "AUTHORISED";
  h.platform().facebook.me = Facebook::Fields{{"id", "42"}, {"name", "n"}};
  h.log().drain();
  Object* o = h.game().create("obj_Facebook_Init", 0, 0);
  ASSERT_NE(o, nullptr);
  EXPECT_FALSE(o->visible);
  EXPECT_EQ(h.log().count("facebook_login"), 1);
  EXPECT_EQ(test::sounds(h, "sound0"), 0);
  // It fetches the id and name where it stands: the player stays on their screen.
  const std::string room = h.game().room();
  EXPECT_TRUE(h.run_until(200, [&] { return h.game().globals().fac_id == "42"; }));
  EXPECT_EQ(h.game().globals().name, "n");
  // The tapped button changes the room 60 frames after the id is found; 300 frames without a move
  // show that this object has no such step.
  h.run_frames(300);
  EXPECT_EQ(h.game().room(), room);
  EXPECT_EQ(h.log().count("facebook_graph"), 1);
  EXPECT_TRUE(test::named(h.game(), "obj_get_id").empty()) << "done once the id is stored";
}


TEST(SignInFromTheMenu, TheMenusButtonSignsInAndOpensTheRanking) {
  Harness h;
  h.launch_to("room1");
  test::enter(h, "room0");
  // Set after room0 is entered, so the empty id checked further down comes from opening the menu
  // and not from the change of room.
  h.game().globals().fac_id = "old";
  h.platform().facebook.status = "AUTHORISED";
  h.platform().facebook.me = Facebook::Fields{{"id", "99"}, {"name", "Nok"}};
  h.tap(test::the(h.game(), "obj_menu"));
  ASSERT_TRUE(h.run_until(20, [&] { return !test::named(h.game(), "btn_facerank").empty(); }));
  EXPECT_EQ(h.game().globals().fac_id, "") << "opening the menu forgets the earlier sign-in";
  h.tap(test::the(h.game(), "btn_facerank"));
  ASSERT_TRUE(h.run_until(300, [&] { return h.game().room() == "room_rank"; }));
  EXPECT_EQ(h.game().globals().fac_id, "99");
  EXPECT_EQ(h.game().globals().name, "Nok");
}

}  // namespace
}  // namespace q
