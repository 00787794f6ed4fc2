// Every outside link, from the screen where a player finds it, on both platforms, with and
// without the network; the press looks; the rating prompt and its one-time reward.
#include <gtest/gtest.h>

#include "outreach/links.h"
#include "outreach_util.h"

namespace q {
namespace {
using test::Harness;

// Reads a default-built Settings, so the addresses composed below follow a changed setting. They
// test how an address is put together; TheCompiledInAddressesReadInFull holds literal values.
std::string S(const char* key) { return Settings().get(key); }
// The argument here, and in market and fan_web below, is the settings key under which the id or
// package is stored, not the id itself.
std::string review(const char* id) {
  return "http://" + S("appstore_host") + "/WebObjects/MZStore.woa/wa/viewContentsUserReviews?id=" + S(id) +
         "&pageNumber=0&sortOrdering=2&type=Purple+Software&mt=8";
}
std::string market(const char* package) { return "market://details?id=" + S(package); }
std::string developer_ios() { return "https://" + S("appstore_host") + "/us/artist/" + S("artist_slug") + "/id" + S("artist_id"); }
std::string developer_web() { return "https://" + S("webstore_host") + "/store/apps/developer?id=" + S("developer_name"); }
std::string fan_web(const char* id) { return "https://" + S("facebook_host") + "/" + S(id); }

// How the link is reached: a full tap, a press with no release, a tap on an object that exists
// only once the menu is open, or reply 0 to one of the two native questions.
enum class Reach { tap, press, menu, rating_answer, exit_answer };

// One link. checked marks the objects that look at the network first: offline they show a message
// and open nothing, while the others open their address regardless. ios and android are the full
// addresses expected.
struct Row {
  const char* user;
  const char* room;
  Reach reach;
  bool checked;
  std::string ios, android;
};

// Built on the first call and kept for the whole run, so the reference stays valid and Settings is
// not read during static initialization.
const std::vector<Row>& rows() {
  static const std::vector<Row> r = {
      {"obj_vote", "room1", Reach::tap, false, review("rating_appstore_id"), market("rating_package")},
      {"btn_gold2000", "room0", Reach::menu, false, review("rating_appstore_id"), market("rating_package")},
      {"obj_goldfree", "room0", Reach::rating_answer, false, review("rating_appstore_id"), market("rating_package")},
      {"obj_exit", "room1", Reach::exit_answer, false, review("exit_appstore_id"), market("rating_package")},
      {"btn_rate", "room3", Reach::tap, true, review("rate_button_appstore_id"), market("rate_button_package")},
      {"obj_appmore", "room1", Reach::tap, false, developer_ios(), developer_web()},
      {"btn_appmoresql", "room0", Reach::menu, false, developer_ios(), developer_web()},
      {"btn_app", "room3", Reach::tap, true, developer_ios(), "market://search?q=" + S("developer_name") + "&c=apps"},
      {"obj_fanpage", "room1", Reach::press, false, fan_web("ios_fanpage_id"), "fb://profile/" + S("android_fanpage_id")},
      {"btn_fanpage", "room3", Reach::tap, true, fan_web("ios_fanpage_id"), fan_web("android_fanpage_id")},
  };
  return r;
}

// Does what a player does to follow the row's link, from a fresh launch past the start button.
void follow(Harness& h, const Row& row) {
  // The prompt needs a level such as 50, and it is decided on entering the room, so the level has
  // to be in the store before enter.
  if (row.reach == Reach::rating_answer) save_write(h.ini(), "lv", 50);
  test::enter(h, row.room);
  Game& g = h.game();
  switch (row.reach) {
    case Reach::tap: h.tap(test::the(g, row.user)); break;
    // The press goes to the middle of the object and is not followed by a release, which shows
    // that the press alone opens the link.
    case Reach::press: {
      Bounds b = test::the(g, row.user).bounds();
      h.press((b.left + b.right) / 2, (b.top + b.bottom) / 2);
      break;
    }
    case Reach::menu:
      test::open_menu(h);
      h.tap(test::the(g, row.user));
      break;
    case Reach::rating_answer: test::answer(h, 0); break;
    case Reach::exit_answer:
      // test::answer throws when no native question is open, so one frame runs after the back key
      // before the reply.
      g.back_key();
      h.run_frames(1);
      test::answer(h, 0);
      break;
  }
}

// Two platforms, network on and off, and ten rows make 40 runs, each with a fresh Harness so that
// no dialog or saved value carries over.
TEST(Links, EveryLinkOpensExactlyItsAddressOrSaysThereIsNoNetwork) {
  for (PlatformType platform : {PlatformType::ios, PlatformType::android})
    for (bool net : {true, false})
      for (const Row& row : rows()) {
        const bool ios = platform == PlatformType::ios;
        SCOPED_TRACE(std::string(row.user) + (ios ? " ios" : " android") + (net ? " online" : " offline"));
        Harness h;
        h.platform().device.type = platform;
        h.platform().device.net_on = net;
        test::started(h);
        // Drops the events of the launch and the start button, so the exact lists below hold only
        // what follow caused.
        h.log().drain();
        follow(h, row);
        if (row.checked && !net) {
          EXPECT_TRUE(test::opened(h).empty());
          EXPECT_EQ(test::messages(h), std::vector<std::string>{"ไม่ได้เชื่อมต่ออินเตอร์เน็ต"});
        } else {
          EXPECT_EQ(test::opened(h), std::vector<std::string>{ios ? row.ios : row.android});
          EXPECT_TRUE(test::messages(h).empty());
        }
        EXPECT_EQ(h.game().room(), row.room);  // the game stays where it was
      }
}

TEST(Links, TheCompiledInAddressesReadInFull) {
  const Settings s;
  EXPECT_EQ(link_address(s, PlatformType::ios, "obj_vote"),
            "http://itunes.apple.example/WebObjects/MZStore.woa/wa/viewContentsUserReviews?id=1000000001"
            "&pageNumber=0&sortOrdering=2&type=Purple+Software&mt=8");
  EXPECT_EQ(link_address(s, PlatformType::android, "obj_exit"), "market://details?id=com.quillaro.game");
  EXPECT_EQ(link_address(s, PlatformType::ios, "btn_app"), "https://itunes.apple.example/us/artist/quillaro-games/id1000000100");
  EXPECT_EQ(link_address(s, PlatformType::android, "btn_app"), "market://search?q=quillaro&c=apps");
  EXPECT_EQ(link_address(s, PlatformType::android, "btn_fanpage"), "https://www.facebook.example/200000000000002");
  EXPECT_EQ(page_address(s, Page::webstore_details, "com.quillaro.other"),
            "https://play.google.example/store/apps/details?id=com.quillaro.other");
  // A name that has no link gives an empty address.
  EXPECT_EQ(link_address(s, PlatformType::android, "btn_next"), "");
}

// Two ways for a pressed look to end: after 50 frames when the finger slid off, or at once on a
// release over the object. The release at the side uses one frame, so 1 + 48 = 49 still shows
// frame 1 and the next shows 0.
TEST(Links, FramePressLooksComeBackOnTheirOwnOrOnARelease) {
  Harness h;
  test::started(h);
  test::enter(h, "room1");
  Game& g = h.game();
  for (const char* name : {"obj_vote", "obj_appmore"}) {
    SCOPED_TRACE(name);
    Object& o = test::the(g, name);
    const Bounds b = o.bounds();
    h.log().drain();
    h.press((b.left + b.right) / 2, (b.top + b.bottom) / 2);
    EXPECT_EQ(o.frame(), 1);
    h.release(b.right + 40, b.bottom + 200);  // slid off: no page
    EXPECT_EQ(o.frame(), 1);
    h.run_frames(48);  // 49 frames after the press: the look lasts 50
    EXPECT_EQ(o.frame(), 1);
    h.run_frames(1);
    EXPECT_EQ(o.frame(), 0);
    h.tap(o);  // a release over it brings frame 0 back at once
    EXPECT_EQ(o.frame(), 0);
    // The log was emptied before the first press, so the single page belongs to the tap and the
    // slid-off release opened none.
    EXPECT_EQ(test::opened(h).size(), 1u);
  }
  // The fan page opens on the press, before any release; a release anywhere ends its look.
  Object& fan = test::the(g, "obj_fanpage");
  h.log().drain();
  const Bounds b = fan.bounds();
  h.press((b.left + b.right) / 2, (b.top + b.bottom) / 2);
  EXPECT_EQ(fan.frame(), 1);
  EXPECT_EQ(test::opened(h).size(), 1u);
  h.release(600, 600);
  EXPECT_EQ(fan.frame(), 0);
  // Still one page: the release only resets the look and does not open the address a second time.
  EXPECT_EQ(test::opened(h).size(), 1u);
}

TEST(Links, MenuPillsShowThePressByAlphaAndGoldComesOnlyFromThePrompt) {
  Harness h;
  test::started(h);
  test::enter(h, "room0");
  test::open_menu(h);
  for (const char* name : {"btn_gold2000", "btn_appmoresql"}) {
    SCOPED_TRACE(name);
    Object& o = test::the(h.game(), name);
    const Bounds b = o.bounds();
    h.log().drain();
    h.press((b.left + b.right) / 2, (b.top + b.bottom) / 2);
    EXPECT_EQ(o.alpha, 0.8);
    // Away from both pills, so the alpha returns but the press does not count as a tap.
    h.release(10, 1100);
    EXPECT_EQ(o.alpha, 1);
    EXPECT_TRUE(test::opened(h).empty());
  }
  // Unlike the prompt, this button opens the page without arming the reward: 200 frames, twice the
  // reward delay, leave the gold at its first-run 500 and the vote at 0.
  h.tap(test::the(h.game(), "btn_gold2000"));
  h.run_frames(200);
  EXPECT_EQ(getgold(h.ini()), 500);
  EXPECT_EQ(get_vote(h.ini()), 0);
}

// [The rating prompt]

// Past the start button, at a Thai level, entering the game screen where the prompt stands.
void rating_at(Harness& h, double thai_level, PlatformType platform) {
  // Order matters: the platform is set before the launch, the level is written after the first-run
  // values are stored, and the log is emptied before the room is entered.
  h.platform().device.type = platform;
  test::started(h);
  save_write(h.ini(), "lv", thai_level);
  h.log().drain();
  test::enter(h, "room0");
}

// Gives each test its own Harness, not yet launched; at must be called first to bring the game to
// the prompt.
struct Prompt : ::testing::Test {
  void at(double thai_level, PlatformType platform) { rating_at(h, thai_level, platform); }
  Harness h;
};

// Both conditions must hold: 0 is a multiple of 50 but not above 40, 45 is above 40 but no
// multiple, 50 and 100 satisfy both. With two platforms and two replies that makes 20 runs.
TEST(RatingPrompt, AsksOnlyAboveFortyAtMultiplesOfFiftyAndPaysOnlyOnAndroid) {
  struct Case {
    double level;
    bool asks;
  };
  for (Case c : {Case{0, false}, Case{40, false}, Case{45, false}, Case{50, true}, Case{100, true}})
    for (PlatformType p : {PlatformType::android, PlatformType::ios})
      for (int reply : {0, 1}) {
        const bool android = p == PlatformType::android;
        SCOPED_TRACE("level " + std::to_string(int(c.level)) + (android ? " android" : " ios") + " reply " +
                     std::to_string(reply));
        Harness h;
        rating_at(h, c.level, p);
        const Dialog* d = h.game().dialogs().current();
        if (!c.asks) {
          EXPECT_EQ(d, nullptr);
          continue;
        }
        // Stops the whole test on null, since the lines below read through d.
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->title, "Quillaro");
        EXPECT_EQ(d->text, "ให้คะแนน+สองพันทอง");
        // The reply number is not an index into this list: reply 0 is the rating button, which
        // stands second, and reply 1 is the refusal, which stands first.
        EXPECT_EQ(d->buttons, (std::vector<std::string>{"ไม่", "ให้คะแนน!"}));
        test::answer(h, reply);
        EXPECT_EQ(test::opened(h).size(), reply == 0 ? 1u : 0u);
        h.run_frames(obj_goldfree::kRewardFrames - 1);  // the answer's own frame was the first
        EXPECT_EQ(getgold(h.ini()), 500) << "not before the 100 frames";
        // Counting the answer's own frame, 1 + 99 = 100 frames have passed unpaid; this one, 100
        // after the answer's, pays.
        h.run_frames(1);
        const bool paid = reply == 0 && android;
        EXPECT_EQ(getgold(h.ini()), paid ? 2500 : 500);
        EXPECT_EQ(get_vote(h.ini()), paid ? 1 : 0);
        // Long enough for a second payment to show if the countdown were to start again.
        h.run_frames(300);
        EXPECT_EQ(getgold(h.ini()), paid ? 2500 : 500);
      }
}

// After the first payment vote is 1. Level 100 still raises the question and a yes still opens the
// page, but the gold stays at 2500.
TEST_F(Prompt, TheRewardIsPaidOnceAndTheQuestionStillComes) {
  at(50, PlatformType::android);
  test::answer(h, 0);
  h.run_frames(100);
  ASSERT_EQ(getgold(h.ini()), 2500);
  save_write(h.ini(), "lv", 100);
  test::enter(h, "room0");
  ASSERT_NE(h.game().dialogs().current(), nullptr);
  h.log().drain();
  test::answer(h, 0);
  h.run_frames(300);
  EXPECT_EQ(test::opened(h), std::vector<std::string>{market("rating_package")});
  EXPECT_EQ(getgold(h.ini()), 2500);
  EXPECT_EQ(get_vote(h.ini()), 1);
}

// 60 of the 100 frames pass before room1 replaces the room. The 200 frames there go well beyond
// the remaining 40, so a countdown that survived the change would show as gold.
TEST_F(Prompt, LeavingTheScreenBeforeTheRewardLosesIt) {
  at(50, PlatformType::android);
  test::answer(h, 0);
  h.run_frames(60);
  test::enter(h, "room1");
  h.run_frames(200);
  EXPECT_EQ(getgold(h.ini()), 500);
  EXPECT_EQ(get_vote(h.ini()), 0);
}

// Both questions are native dialogs and both take reply 0 as the way to the rating page. The
// prompt's object must ignore a reply to the exit question, otherwise a second page would open and
// the gold would rise within the 300 frames.
TEST_F(Prompt, AnExitQuestionReplyIsNotARatingAnswer) {
  at(50, PlatformType::android);
  test::answer(h, 1);  // "ไม่"
  test::open_menu(h);
  h.tap(test::the(h.game(), "obj_menu"));  // closed again: the menu's obj_exit stays
  h.game().back_key();
  h.run_frames(1);
  ASSERT_EQ(h.game().dialogs().current()->title, "Exit");
  h.log().drain();
  test::answer(h, 0);  // "Rate" on the exit question
  h.run_frames(300);
  EXPECT_EQ(test::opened(h), std::vector<std::string>{market("rating_package")});  // one page, from obj_exit
  EXPECT_EQ(getgold(h.ini()), 500);
}

}  // namespace
}  // namespace q
