// The feed button, the share button without a renderer for pictures, the completed-share
// message and the platform leaderboard buttons, played through the headless services.
#include <gtest/gtest.h>

#include "outreach/share.h"
#include "store/save_store.h"
#include "tests/harness.h"

namespace q::test {
namespace {
using Json = EventLog::Json;

// Stands in for the sign-in object, which lives with the online features.
class SignInProbe : public Object {
 public:
  // The feed button creates its sign-in object under this name. The probe has no behaviour of its
  // own, so a test can see the creation without a login running on from it.
  static constexpr const char* kName = "obj_Facebook_Init";
};

Catalog catalog_with_sign_in() {
  Catalog c = game_catalog();
  c.add_object<SignInProbe>();
  return c;
}

// Searches by name because find<T> needs the C++ type. It returns every match, so a test can tell
// one object from two; the pointers belong to the game and are good only while the objects live.
std::vector<Object*> named(Game& g, const std::string& name) {
  std::vector<Object*> out;
  for (Object* o : g.objects())
    if (o->name() == name) out.push_back(o);
  return out;
}

// Returns the value stored under key, not the whole event, in log order.
std::vector<Json> events_named(const EventLog& log, const std::string& key) {
  std::vector<Json> out;
  for (const auto& e : log.events())
    if (e.contains(key)) out.push_back(e[key]);
  return out;
}

class Share : public ::testing::Test {
 protected:
  // The harness takes its catalog when it is built, so a derived fixture has to hand over its own
  // here and cannot add objects later.
  explicit Share(Catalog c = game_catalog()) : h(std::move(c)) {}
  void enter(const std::string& room) {
    // An empty room name means the game has not been launched, so later calls only change the
    // room. The change is asked for inside a script and one frame carries it out; the drain then
    // leaves the log to the test's own actions.
    if (h.game().room().empty()) h.launch_to("room1");
    h.game().script([&] { h.game().goto_room(room); });
    h.run_frames(1);
    h.log().drain();
  }
  // Gives an empty string both when no dialog is open and when the open one is of another kind, so
  // a test that needs no dialog at all must look at current() itself.
  std::string message() {
    const Dialog* d = h.game().dialogs().current();
    return d && d->kind == DialogKind::message ? d->text : "";
  }
  Harness h;
};

class FeedButton : public Share {
 protected:
  FeedButton() : Share(catalog_with_sign_in()) {}
};

TEST_F(FeedButton, OfflineSaysNoConnectAndDoesNothingElse) {
  enter("room0");
  h.platform().device.net_on = false;
  // Signed in, so the missing network is the one thing that can hold the post back.
  h.game().globals().Auth = 1;
  h.tap(*h.game().find<help4>());
  EXPECT_EQ(message(), "No Connect.");
  EXPECT_EQ(h.log().count("facebook_feed"), 0);
  EXPECT_TRUE(named(h.game(), "obj_Facebook_Init").empty());
  EXPECT_TRUE(h.platform().renderer.saved_files.empty());
  EXPECT_EQ(h.log().count("file"), 0);
}

TEST_F(FeedButton, SignedInOpensTheFeedDialogWithTheFiveFields) {
  enter("room0");
  h.game().globals().Auth = 1;
  h.tap(*h.game().find<help4>());
  const Settings s;
  const std::string link = "https://" + s.get("webstore_host") + "/store/apps/details?id=" + s.get("other_game_package");
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  // The comparison is exact, so one more or one fewer field fails as well.
  EXPECT_EQ(events_named(h.log(), "facebook_feed"),
            std::vector<Json>{(Json{{"caption", link},
                                    {"description", "I just scored 0 points in Hollow Skipper!"},
                                    {"link", link},
                                    {"name", "Play Game Hollow Skibber!"},
                                    {"picture", s.get("feed_picture")}})});
  EXPECT_TRUE(named(h.game(), "obj_Facebook_Init").empty());
  EXPECT_EQ(message(), "");
}

TEST_F(FeedButton, SignedOutCreatesTheSignInAtTheTopLeftInstead) {
  enter("room0");
  h.game().globals().Auth = 0;
  h.tap(*h.game().find<help4>());
  auto made = named(h.game(), "obj_Facebook_Init");
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0]->x, 0);
  EXPECT_EQ(made[0]->y, 0);
  EXPECT_EQ(h.log().count("facebook_feed"), 0);
}

// Uses the plain game catalog, so the real sign-in object runs instead of the probe. The one tap
// must lead through the login to a single post, with no second tap.
TEST_F(Share, SignedOutTheFeedButtonSignsInOnTheBoardAndThenPosts) {
  enter("room0");
  h.platform().facebook.status = "";  // the login is not through yet
  h.platform().facebook.me = Facebook::Fields{{"id", "7"}, {"name", "Ploy"}};
  h.tap(*h.game().find<help4>());
  h.run_frames(180);
  EXPECT_EQ(h.log().count("facebook_feed"), 0) << "no post before the sign-in";
  h.platform().facebook.status = "AUTHORISED";
  // Waits at most 200 frames for each result, so a login that hangs fails the test instead of
  // looping. The 300 frames afterwards would reveal a second post or a change of room.
  ASSERT_TRUE(h.run_until(200, [&] { return h.log().count("facebook_feed") > 0; }));
  ASSERT_TRUE(h.run_until(200, [&] { return h.game().globals().fac_id == "7"; }));
  h.run_frames(300);
  EXPECT_EQ(h.game().room(), "room0");
  EXPECT_EQ(h.log().count("facebook_feed"), 1);
  EXPECT_EQ(h.game().globals().name, "Ploy");
  EXPECT_EQ(h.game().globals().Auth, 1);
}

TEST_F(Share, TheShareButtonOfflineDoesNothingAtAll) {
  enter("room0");
  h.platform().device.net_on = false;
  auto& button = *h.game().find<obj_sharefiarn>();
  h.press(button.x, button.y);
  EXPECT_DOUBLE_EQ(button.alpha, 0.7);
  h.release(button.x, button.y);
  EXPECT_DOUBLE_EQ(button.alpha, 1);
  EXPECT_EQ(h.game().find<share_ban02>(), nullptr);
  // An empty log shows that not even a message was raised, unlike the feed button, which says No
  // Connect.
  EXPECT_EQ(h.log().events(), std::vector<Json>{});
  EXPECT_EQ(h.game().dialogs().current(), nullptr);
}

// The banner does not depend on the picture: it appears although there is nothing to save, and
// without a picture no share is started.
TEST_F(Share, WithNothingToDrawPicturesWithTheBannerComesButNoFileIsWrittenOrShared) {
  enter("room0");
  h.tap(*h.game().find<obj_sharefiarn>());
  ASSERT_NE(h.game().find<share_ban02>(), nullptr);
  EXPECT_EQ(h.log().count("file"), 0);
  EXPECT_EQ(h.log().count("share"), 0);
  EXPECT_EQ(h.files().files.count(kShareImageFile), 0u);
}

// The banner lives 120 frames from its creation: present after 119, gone after one more. It is
// looked up anew after frames have run, because the old pointer would dangle once the object is
// destroyed.
TEST_F(Share, TheBannerStandsAtTheCornerWithThePlatformsFrameAndGoesAfter120Frames) {
  for (PlatformType type : {PlatformType::android, PlatformType::ios}) {
    Harness fresh;
    fresh.platform().device.type = type;
    fresh.launch_to("room1");
    fresh.game().script([&] { fresh.game().goto_room("room0"); });
    fresh.run_frames(1);
    fresh.tap(*fresh.game().find<obj_sharefiarn>());  // the release frame creates it
    share_ban02* banner = fresh.game().find<share_ban02>();
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->x, 640);
    EXPECT_EQ(banner->y, 1136);
    EXPECT_EQ(banner->frame(), type == PlatformType::ios ? 1 : 0);
    fresh.run_frames(119);
    EXPECT_NE(fresh.game().find<share_ban02>(), nullptr);
    // The frame chosen for the platform must hold for the whole time and not run on as an
    // animation.
    EXPECT_EQ(fresh.game().find<share_ban02>()->frame(), type == PlatformType::ios ? 1 : 0);
    fresh.run_frames(1);
    EXPECT_EQ(fresh.game().find<share_ban02>(), nullptr);
  }
}

// Types 0 and 11 show a fixed service name whatever the activity says, while 2 and 100 show the
// activity text itself. A share that was not completed reports nothing.
TEST_F(Share, AFinishedShareIsReportedOnceByName) {
  struct Case {
    ShareResult result;
    std::string shown;
  };
  const Case cases[] = {
      {{true, 4, "com.apple.UIKit.activity.Mail"}, "Share completed successfully with Mail."},
      {{true, 0, "Post to wall"}, "Share completed successfully with Facebook."},
      {{true, 11, "x"}, "Share completed successfully with Vimeo."},
      {{true, 2, "Copy to Notes"}, "Share completed successfully with Copy to Notes."},
      {{true, 100, "Save to Pictures"}, "Share completed successfully with Save to Pictures."},
      {{false, 4, "Mail"}, ""},
  };
  enter("room0");
  for (const Case& c : cases) {
    h.platform().share.finish(c.result);
    h.run_frames(1);
    EXPECT_EQ(message(), c.shown) << c.result.activity;
    if (!c.shown.empty()) {
      // Closes the message, so that the check after three more frames would catch a repeat of the
      // same result.
      ASSERT_TRUE(h.game().dialogs().ok(h.game()));
    }
    h.run_frames(3);
    EXPECT_EQ(h.game().dialogs().current(), nullptr) << "reported twice: " << c.result.activity;
  }
  // Six cases less the one that was not completed.
  EXPECT_EQ(h.log().count("message"), 5);
}

// Stores level 37, which must come back as the posted score.
class Leaderboard : public Share {
 protected:
  void SetUp() override {
    enter("room1");
    h.ini().write(kSaveFile, kSaveSection, "lv", 37);
  }
  HeadlessGameServices& gs() { return h.platform().game_services; }
  // Drains the log, so each call reports only what came since the last one, and keeps just the
  // three game service events in their order.
  std::vector<Json> asked() {
    std::vector<Json> out;
    for (const auto& e : h.log().drain())
      if (e.contains("game_services_sign_in") || e.contains("leaderboard_post") || e.contains("leaderboard_show"))
        out.push_back(e);
    return out;
  }
  const Json post = Json{{"leaderboard_post", {{"id", Settings().get("leaderboard_id")}, {"score", 37}}}};
  const Json show = Json{{"leaderboard_show", true}};
  const Json sign_in = Json{{"game_services_sign_in", true}};
};

// The first tap asks for the sign-in and stops there, even though it succeeds. Only the second tap
// finds the player signed in, and it posts before it shows.
TEST_F(Leaderboard, SignedOutTheFirstReleaseOnlySignsInAndALaterOnePostsAndShows) {
  gs().is_signed_in = false;
  gs().sign_in_succeeds = true;
  h.tap(*h.game().find<game_center>());
  EXPECT_EQ(asked(), std::vector<Json>{sign_in});
  h.tap(*h.game().find<game_center>());
  EXPECT_EQ(asked(), (std::vector<Json>{post, show}));
}

TEST_F(Leaderboard, SignedInButUnavailableShowsWithoutPosting) {
  gs().is_signed_in = true;
  gs().is_available = false;
  h.tap(*h.game().find<game_center>());
  EXPECT_EQ(asked(), std::vector<Json>{show});
}

// The fixture leaves the harness on its default platform, where the button is already missing once
// room1 has been entered.
TEST_F(Leaderboard, TheRankButtonIsGoneAtOnceOffIos) {
  EXPECT_EQ(h.game().find<obj_rank>(), nullptr);
  EXPECT_TRUE(named(h.game(), "obj_rank").empty());
}

TEST(RankButton, OnIosAPressShowsItsFrameSignsInWhenNeededAndShowsOnceSignedIn) {
  struct Case {
    bool signed_in, sign_in_succeeds;
    bool asks_sign_in, shows;
  };
  // In order: already signed in, so it shows without asking; signed out with a sign-in that
  // succeeds, so the same press asks and shows; signed out with one that fails, so it asks and
  // shows nothing.
  const Case cases[] = {
      {true, false, false, true},
      {false, true, true, true},
      {false, false, true, false},
  };
  for (const Case& c : cases) {
    Harness h;
    h.platform().device.type = PlatformType::ios;
    h.launch_to("room1");
    h.platform().game_services.is_signed_in = c.signed_in;
    h.platform().game_services.sign_in_succeeds = c.sign_in_succeeds;
    obj_rank* rank = h.game().find<obj_rank>();
    ASSERT_NE(rank, nullptr);
    EXPECT_EQ(rank->frame(), 0);
    h.log().drain();
    h.press(rank->x, rank->y);
    EXPECT_EQ(rank->frame(), 1);
    EXPECT_EQ(h.log().count("game_services_sign_in"), c.asks_sign_in ? 1 : 0);
    EXPECT_EQ(h.log().count("leaderboard_show"), c.shows ? 1 : 0);
    // This button only shows the board; unlike game_center it posts no score.
    EXPECT_EQ(h.log().count("leaderboard_post"), 0);
    h.release(0, 0);  // anywhere
    EXPECT_EQ(rank->frame(), 0);
  }
}

}  // namespace
}  // namespace q::test
