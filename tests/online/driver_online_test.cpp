// The online screens through the headless driver, as an outside check plays them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <algorithm>

#include "app/driver.h"
#include "tests/driven.h"

namespace q {
namespace {
using Json = nlohmann::json;

using Played = test::DriverRun;

// Runs a script on an empty save folder, so each run starts from default settings. The folder is
// cleared beforehand as well, in case an earlier run with the same process id left one behind.
Played drive(const std::string& script) {
  Options o;
  auto dir = std::filesystem::temp_directory_path() / ("quillaro-online-" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  o.save_dir = dir.string();
  Played r = test::run_driver(o, script);
  std::filesystem::remove_all(dir);
  return r;
}

// Picks the requested addresses out of a state's events and keeps their order, which the tests
// rely on.
std::vector<std::string> addresses(const Json& state) {
  std::vector<std::string> out;
  for (const auto& e : state["events"])
    if (e.contains("http")) out.push_back(e["http"]);
  return out;
}

// The ranking opens some time after the tap, not at once: after 176 frames the quiz room is still
// up, and 6 frames later the ranking is. The name is the rest of the `fb me` line, so its double
// space must survive.
TEST(OnlineDriver, SignInWithFbCommandsOpensTheRankingAndSubmitsTheScore) {
  Played r = drive(
      "frames 300\ngoto room_quiz\nfb status AUTHORISED\nfb me 10203 สมชาย  ใจดี\nstate\n"
      "tapobj facebook_ini\nframes 176\nstate\nframes 6\nstate\n");
  ASSERT_EQ(r.code, 0) << r.err;
  ASSERT_EQ(r.states.size(), 3u);
  EXPECT_EQ(r.states[1]["screen"], "room_quiz");
  const Json& s = r.states[2];
  EXPECT_EQ(s["screen"], "room_rank");
  EXPECT_EQ(s["globals"]["fac_id"], "10203");
  EXPECT_EQ(s["globals"]["name"], "สมชาย  ใจดี");
  auto sent = addresses(s);
  const std::string base = "http://scores.quillaro.example/app/facebookscore/";
  EXPECT_EQ(std::count(sent.begin(), sent.end(), base + "end.php?sCode=qlrscor&f=tr&l=11"), 10);
  auto save = std::find(sent.begin(), sent.end(), base + "save.php?fid=10203");
  ASSERT_NE(save, sent.end());
  // The name request must come directly after the save request, and the next check reads save + 1,
  // so both must be inside the list.
  ASSERT_NE(save + 1, sent.end());
  // No save.ini yet: the Thai level reads its default, 1.
  EXPECT_EQ(*(save + 1), base + "name.php?fid=10203&sCode=qlrscor&sScore=MQ==&sUser=4Liq4Lih4LiK4Liy4LiiICDguYPguIjguJTguLU=");  // สมชาย  ใจดี
}

// The first script has an answer ready that carries no id: sign-in sets Auth but leaves fac_id
// empty, and a later `fb me` changes nothing.
TEST(OnlineDriver, TheGraphReplyWaitsForFbMeAndNoneBringsNoId) {
  Played r = drive(
      "frames 300\ngoto room_quiz\nfb status AUTHORISED\nfb me none\ntapobj facebook_ini\nframes 300\nstate\n"
      "fb me 77 Bo\nframes 200\nstate\n");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.states[0]["screen"], "room_quiz");
  EXPECT_EQ(r.states[0]["globals"]["Auth"], 1);
  EXPECT_EQ(r.states[0]["globals"]["fac_id"], "");
  // The reply without an id has come and gone; a later one is asked for by a new sign-in only.
  EXPECT_EQ(r.states[1]["screen"], "room_quiz");
  // Here no answer is set before the tap, so the reply stays open for 300 frames; `fb me` then
  // completes it and the ranking opens within 130.
  Played later = drive("frames 300\ngoto room_quiz\nfb status AUTHORISED\ntapobj facebook_ini\nframes 300\nstate\n"
                    "fb me 77 Bo\nframes 130\nstate\n");
  ASSERT_EQ(later.code, 0) << later.err;
  EXPECT_EQ(later.states[0]["screen"], "room_quiz");
  EXPECT_EQ(later.states[1]["screen"], "room_rank");
  EXPECT_EQ(later.states[1]["globals"]["name"], "Bo");
}

TEST(OnlineDriver, ThePuzzleFormSendsItsRequestAndShowsTheGlobals) {
  // Text is typed into the answer box alone, so the three clues go out with their starting texts.
  // Nobody has signed in, which leaves fid empty.
  Played r = drive("frames 300\ngoto room_quiz\nstate\ntapobj quizcre_quiz\ntype ช้าง\ntapobj btn_quizcre\nstate\n");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.states[0]["globals"]["textquiz"], "คำตอบ");
  EXPECT_EQ(r.states[0]["globals"]["bi1quiz"], "คำใบ้1");
  const Json& s = r.states[1];
  EXPECT_EQ(s["dialog"]["text"], "บันทึกปริศนาแล้วค่ะ");
  // ช้าง, คำใบ้1, คำใบ้2, คำใบ้3 in base64
  EXPECT_EQ(addresses(s), std::vector<std::string>{"http://scores.quillaro.example/app/quiz_cre/name.php?fid=&sCode=qlrqz7&sQuiz="
                                                   "4LiK4LmJ4Liy4LiH&sBi1=4LiE4Liz4LmD4Lia4LmJMQ==&sBi2=4LiE4Liz4LmD4Lia4LmJMg==&sBi3="
                                                   "4LiE4Liz4LmD4Lia4LmJMw=="});
}

TEST(OnlineDriver, ABadFbCommandIsAnError) {
  // In turn: no subcommand, two subcommands without their value, and an unknown one.
  for (const char* bad : {"fb\n", "fb status\n", "fb me\n", "fb login\n"}) {
    Played r = drive(bad);
    EXPECT_EQ(r.code, 2) << bad;
    EXPECT_NE(r.err.find("fb"), std::string::npos) << bad;
  }
}

}  // namespace
}  // namespace q
