// The adverts on the game screen and their cadence, played as a player plays.
#include <gtest/gtest.h>

#include "outreach_util.h"

namespace q {
namespace {
using test::Harness;
using Json = EventLog::Json;

// Checks which adverts are asked for, in what order and how often, by reading the event log. Tests
// set the device and the advert client before the game starts, drain the log, then enter a room or
// win boards. Whole lists of advert events are compared where order matters, and plain counts
// where only the cadence does.
std::vector<Json> advert_events(Harness& h) {
  std::vector<Json> out;
  for (const auto& e : h.log().events())
    if (e.contains("banner") || e.contains("interstitial") || e.contains("ad")) out.push_back(e);
  return out;
}

const Json kBanner = {{"banner", {{"x", 0}, {"y", 1036}, {"index", 0}}}};
const Json kInterstitial = {{"interstitial", true}};

int videos(Harness& h) {
  int n = 0;
  // The contains test comes first, so events without an ad entry are skipped before their value is
  // read.
  for (const auto& e : h.log().events()) n += e.contains("ad") && e["ad"] == "VIDEO";
  return n;
}

// Solves the board with the solve hint, collects the coins and waits for the next board.
void win(Harness& h) {
  h.tap(test::the(h.game(), "help3"));
  h.tap(test::the(h.game(), "btn_win"));
  h.run_until(300, [&] { return test::named(h.game(), "btn_win").empty(); });
}

TEST(Adverts, EachEntryPlacesTheBannerThenTheInterstitialAtMultiplesOfSevenWhenOneIsReady) {
  // Level 0 is a multiple of seven too, yet it must show no interstitial; 6 is the near miss below
  // the first level that does.
  for (double level : {0, 6, 7, 14})
    for (bool ready : {true, false}) {
      SCOPED_TRACE("Thai level " + std::to_string(int(level)) + (ready ? " ready" : " none ready"));
      Harness h;
      h.platform().legacy_ads.interstitial_ready = ready;
      test::started(h);
      save_write(h.ini(), "lv", level);
      h.log().drain();
      test::enter(h, "room0");
      const bool shows = ready && (level == 7 || level == 14);
      const std::vector<Json> expected = shows ? std::vector<Json>{kBanner, kInterstitial} : std::vector<Json>{kBanner};
      EXPECT_EQ(advert_events(h), expected);
      h.run_frames(300);  // no later attempt
      EXPECT_EQ(h.log().count("interstitial"), shows ? 1 : 0);
    }
}

TEST(Adverts, ARestartByTheToggleAndAnEnglishWinAtThaiSevenEachShowItAgain) {
  Harness h;
  h.platform().legacy_ads.interstitial_ready = true;
  test::started(h);
  save_write(h.ini(), "lv", 7);
  save_write(h.ini(), "gold", 5000);
  test::enter(h, "room0");
  h.log().drain();
  h.tap(test::the(h.game(), "btn_lang"));  // English to Thai: room0 again
  EXPECT_EQ(advert_events(h), (std::vector<Json>{kBanner, kInterstitial}));
  h.tap(test::the(h.game(), "btn_lang"));
  // Whatever the switch back to English logged is drained, so the counts below belong to the win
  // alone.
  h.log().drain();
  win(h);  // an English level: the Thai level stays 7
  EXPECT_EQ(getlv(h.ini()), 7);
  EXPECT_EQ(h.log().count("interstitial"), 1);
  EXPECT_EQ(h.log().count("banner"), 1);
}

TEST(Adverts, TheBannerLiesAlongTheBottomOfTheDisplayWhateverItsHeight) {
  Harness h;
  h.platform().device.height = 1920;
  h.platform().legacy_ads.banner_h = 150;
  test::started(h);
  h.log().drain();
  test::enter(h, "room0");
  // The banner's top is the display height less its own: 1920 - 150 = 1770.
  EXPECT_EQ(advert_events(h), (std::vector<Json>{{{"banner", {{"x", 0}, {"y", 1770}, {"index", 0}}}}}));
}

TEST(Adverts, TheVideoCountsWinsSinceLaunchNotSinceTheFirstPlay) {
  // Declared outside both harnesses so that the stored files outlive the first one; the inner
  // braces end that harness before the second opens the same files.
  MemoryFiles files;
  {
    Harness h(game_catalog(), 1, &files);
    test::started(h);
    save_write(h.ini(), "gold", 100000);
    test::enter(h, "room0");
    for (int i = 0; i < 4; ++i) win(h);
    EXPECT_EQ(videos(h), 0);
  }
  Harness h(game_catalog(), 2, &files);  // a relaunch keeps the store only
  h.launch_to("room1");
  test::enter(h, "room0");
  // Over both launches this is the fifth win, so a count carried across the relaunch would show
  // the video here.
  win(h);
  EXPECT_EQ(h.game().globals().adspop, 2);
  EXPECT_EQ(videos(h), 0);
  for (int i = 0; i < 3; ++i) win(h);
  EXPECT_EQ(videos(h), 0);
  win(h);
  EXPECT_EQ(videos(h), 1) << "the fifth win after the relaunch";
  // The level does carry over: 4 wins before the relaunch and 5 after it make 9, while the advert
  // count began afresh.
  EXPECT_EQ(getlv_en(h.ini()), 9);
  for (int i = 0; i < 4; ++i) win(h);
  EXPECT_EQ(videos(h), 1);
  win(h);
  EXPECT_EQ(videos(h), 2) << "and every fifth after it: the tenth";
}

TEST(Adverts, TheAdvertObjectsAskOnTheScreensThatHoldThem) {
  Harness h;
  test::started(h);
  struct Where {
    const char* room;
    const char* placement;
  };
  for (Where w : {Where{"room1", "BANNER_BOTTOM"}, Where{"room_map", "BANNER_BOTTOM"}, Where{"room3", "INTERSTITIAL"}}) {
    SCOPED_TRACE(w.room);
    h.log().drain();
    test::enter(h, w.room);
    EXPECT_TRUE(h.log().contains("ad", w.placement));
    // Together with the line above, this means one request per entry, for that room's own
    // placement and no other.
    EXPECT_EQ(h.log().count("ad"), 1);
  }
}

}  // namespace
}  // namespace q
