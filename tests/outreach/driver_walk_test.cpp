// The adverts, the menu, the leaving sequence and the rating reward, walked through the
// headless driver's commands as an outside check would.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/driver.h"
#include "tests/driven.h"

namespace q {
namespace {
using Json = nlohmann::json;

using Walk = test::DriverRun;

// Runs a script on a save folder that starts with `save_ini`.
Walk walk(const std::string& save_ini, const std::string& script, Options o = {}) {
  // The process id keeps test processes that run side by side out of one another's folders. Calls
  // within one process share the path, so the folder is emptied before use, also of what an
  // aborted run left behind.
  const auto dir = std::filesystem::temp_directory_path() / ("quillaro-outreach-" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  // The stream is a temporary, closed at the end of this statement, so the save is on disk before
  // the driver starts.
  std::ofstream(dir / "save.ini") << save_ini;
  o.headless = true;
  o.save_dir = dir.string();
  Walk w = test::run_driver(o, script);
  std::filesystem::remove_all(dir);
  return w;
}

// Returns whole events in log order, key included, so expected values are written as {{key,
// value}}. The state must have an events list: reading a missing key of a const Json is undefined.
std::vector<Json> events_with(const Json& state, const std::string& key) {
  std::vector<Json> out;
  for (const Json& e : state["events"])
    if (e.contains(key)) out.push_back(e);
  return out;
}

int count_objects(const Json& state, const std::string& name) {
  int n = 0;
  for (const Json& o : state["objects"]) n += o["object"] == name;
  return n;
}

// Each state command adds one entry to w.states, thirteen in all. An entry's events are those
// since the entry before: s[5] holds one ad, and s[10] again exactly one.
TEST(OutreachWalk, InterstitialFiveWinsMenuReviewPageExitQuestionAndTheEnd) {
  std::string script =
      "frames 220\nads interstitial on\ngoto room0\nstate\n";  // 0: the entry
  for (int i = 0; i < 5; ++i) script += "tapobj help3\ntapobj btn_win\nframes 130\nstate\n";  // 1-5
  script +=
      "tapobj obj_menu\nframes 4\nstate\nframes 1\nstate\n"  // 6, 7: the menu's objects after 5 frames
      "tapobj btn_gold2000\nstate\n"                         // 8
      "back\nstate\n"                                        // 9
      "answer 1\nstate\n"                                    // 10
      "frames 49\nstate\nframes 1\nstate\n";                 // 11, 12
  // lv_en starts at 0, so after round n of the loop above it must read n.
  Walk w = walk("[save]\nlv=7\nlv_en=0\ngold=100000\nsound=1\n", script);
  ASSERT_EQ(w.code, 0) << w.err;
  ASSERT_EQ(w.states.size(), 13u);
  const auto& s = w.states;

  std::vector<Json> ads;
  for (const Json& e : s[0]["events"])
    if (e.contains("banner") || e.contains("interstitial")) ads.push_back(e);
  EXPECT_EQ(ads, (std::vector<Json>{{{"banner", {{"x", 0}, {"y", 1036}, {"index", 0}}}}, {{"interstitial", true}}}));

  for (int win = 1; win <= 5; ++win) {
    SCOPED_TRACE("win " + std::to_string(win));
    EXPECT_EQ(s[win]["screen"], "room0");
    EXPECT_EQ(s[win]["save"]["lv_en"], win);
    EXPECT_EQ(events_with(s[win], "ad").size(), win == 5 ? 1u : 0u);
  }

  // s[6] and s[7] lie one frame apart, which pins the frame in which the menu's objects appear.
  EXPECT_EQ(count_objects(s[6], "btn_gold2000"), 0);
  for (const char* o : {"btn_gold2000", "btn_appmoresql", "obj_exit"}) EXPECT_EQ(count_objects(s[7], o), 1) << o;
  EXPECT_EQ(events_with(s[8], "open"), (std::vector<Json>{{{"open", "market://details?id=com.quillaro.game"}}}));
  EXPECT_EQ(s[9]["dialog"]["kind"], "native");
  EXPECT_EQ(s[9]["dialog"]["title"], "Exit");
  EXPECT_EQ(s[10]["screen"], "room_exit");
  EXPECT_EQ(events_with(s[10], "ad"), (std::vector<Json>{{{"ad", "VIDEO"}}}));
  EXPECT_EQ(s[11]["ended"], false);
  EXPECT_EQ(s[12]["ended"], true);
  EXPECT_EQ(events_with(s[5], "ad").at(0)["ad"], "VIDEO");
  // 49 + 1 frames after the answer: s[11] is still running, s[12] has ended, and the counter
  // confirms the 50.
  EXPECT_EQ(s[12]["frame"].get<long long>() - s[10]["frame"].get<long long>(), 50);
}

// The first yes pays 500 + 2000 = 2500. The second visit answers yes again and waits 200 frames,
// twice the delay, with the gold unchanged.
TEST(OutreachWalk, TheRatingPromptAtFiftyPaysOnceOnAndroid) {
  Walk w = walk("[save]\nlv=50\nlv_en=0\ngold=500\nsound=1\n",
                "frames 220\ngoto room0\nstate\nanswer 0\nstate\nframes 99\nstate\nframes 1\nstate\n"
                "goto room0\nanswer 0\nframes 200\nstate\n");
  ASSERT_EQ(w.code, 0) << w.err;
  ASSERT_EQ(w.states.size(), 5u);
  EXPECT_EQ(w.states[0]["dialog"]["title"], "Quillaro");
  // Exactly 100 frames after the frame of the answer, not one sooner.
  EXPECT_EQ(w.states[2]["save"]["gold"], 500);
  EXPECT_EQ(w.states[3]["frame"].get<long long>() - w.states[1]["frame"].get<long long>(), 100);
  EXPECT_EQ(w.states[3]["save"]["gold"], 2500);
  EXPECT_EQ(w.states[3]["save"]["vote"], 1);
  EXPECT_EQ(w.states[4]["save"]["gold"], 2500);
}

TEST(OutreachWalk, DisplayAndBannerHeightsAndTheirBadValues) {
  Options o;
  // The cast further down only fits the parameter type; these are string literals, so nothing may
  // be written through it.
  const char* argv[] = {"quillaro", "--headless", "--display-height", "1920"};
  o = parse_options(4, const_cast<char**>(argv));
  EXPECT_EQ(o.display_height, 1920);
  Walk w = walk("[save]\nlv=0\n", "ads banner_height 150\ngoto room0\nstate\n", o);
  ASSERT_EQ(w.code, 0) << w.err;
  // The banner sits on the lower edge of the display: 1920 - 150 = 1770.
  EXPECT_EQ(events_with(w.states[0], "banner"), (std::vector<Json>{{{"banner", {{"x", 0}, {"y", 1770}, {"index", 0}}}}}));

  // An unknown value, a negative height, an unknown word and a missing one each stop the run with
  // code 2 and name the script line.
  for (const char* bad : {"ads interstitial maybe\n", "ads banner_height -1\n", "ads popup on\n", "ads\n"}) {
    Walk b = walk("", bad);
    EXPECT_EQ(b.code, 2) << bad;
    EXPECT_NE(b.err.find("error: line 1"), std::string::npos) << bad;
  }
  for (const char* bad : {"0", "tall", "-5"}) {
    const char* args[] = {"quillaro", "--display-height", bad};
    EXPECT_THROW(parse_options(3, const_cast<char**>(args)), UsageError) << bad;
  }
}

}  // namespace
}  // namespace q
