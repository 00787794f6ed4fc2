// The headless driver's commands and its JSON, in process and through a real pipe.
#include "app/driver.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/driven.h"

namespace q {
namespace {
using Json = nlohmann::json;

// The process id keeps test processes running side by side apart, and the tag does the same for
// tests within one process. Whatever an earlier process with the same id left is removed, but the
// folder is not created here: a test that needs files in it before the driver starts must create
// it first.
std::string fresh_save_dir(const std::string& tag) {
  auto p = std::filesystem::temp_directory_path() / ("quillaro-driver-" + tag + "-" + std::to_string(getpid()));
  std::filesystem::remove_all(p);
  return p.string();
}

using test::DriverRun;

// Runs a whole script in one driver and hands back the exit code, the error text and one JSON
// value per `state` command. The folder is gone by the time this returns, even one the caller
// chose, so saved values have to be read from the returned states and not from disk.
DriverRun drive(const std::string& script, Options o = {}) {
  if (!o.save_dir) o.save_dir = fresh_save_dir("run");
  DriverRun r = test::run_driver(o, script);
  std::filesystem::remove_all(*o.save_dir);
  return r;
}

TEST(Driver, WalksFromLaunchToTheStartButtonAndWritesTheFirstRunValues) {
  // The start screen gives way in frame 220, so the first two states stand on either side of that
  // change.
  DriverRun r = drive("frames 219\nstate\nframes 1\nstate\ntapobj object9\nstate\n");
  ASSERT_EQ(r.code, 0) << r.err;
  ASSERT_EQ(r.states.size(), 3u);
  EXPECT_EQ(r.states[0]["screen"], "room_start");
  EXPECT_EQ(r.states[1]["screen"], "room1");
  const Json& launch = r.states[0];
  EXPECT_EQ(launch["globals"]["land"], "en");
  EXPECT_EQ(launch["globals"]["adspop"], 1);
  EXPECT_EQ(launch["globals"]["page"], 0);
  EXPECT_EQ(launch["save"], Json::object());
  EXPECT_EQ(launch["events"][0]["ad_start"], Settings().get("ad_app_key"));
  const Json& after = r.states[2];
  // The whole object is compared, so an extra key fails as surely as a wrong value. At frame 219
  // the save was still empty.
  EXPECT_EQ(after["save"], (Json{{"lv", 0}, {"gold", 500}, {"sound", 1}, {"lv_en", 0}}));
  // A state carries only the events logged since the one before it: `ad_start` headed the first,
  // and the tap's sound heads this one.
  EXPECT_EQ(after["events"][0], (Json{{"sound", "sound0"}}));
  // 219 + 1 frames, then two for the tap, which is a press and a release: 222.
  EXPECT_EQ(after["frame"], 222);
}

TEST(Driver, StateHasEveryPartOfTheContract) {
  DriverRun r = drive("state\n");
  ASSERT_EQ(r.states.size(), 1u);
  const Json& s = r.states[0];
  // Only presence is asked here. `s` is const, and indexing a const Json with an absent key is
  // undefined, hence `contains`.
  for (const char* key : {"frame", "screen", "ended", "globals", "save", "view", "objects", "dialog", "events"})
    EXPECT_TRUE(s.contains(key)) << key;
  for (const char* key : {"land", "adspop", "fac_id", "name", "Auth", "page", "ef"})
    EXPECT_TRUE(s["globals"].contains(key)) << key;
  const Json& o = s["objects"][0];
  EXPECT_EQ(o["object"], "ads_con");
  for (const char* key : {"x", "y", "alpha", "scale", "frame", "visible", "active"}) EXPECT_TRUE(o.contains(key)) << key;
  EXPECT_TRUE(s["dialog"].is_null());
  EXPECT_EQ(s["view"], (Json{{"left", 0}, {"top", 0}}));
}

TEST(Driver, PressAndReleaseAreSeparateFramesAndGotoMovesAtOnce) {
  // `goto` uses no frame. The press is frame 1, the hold brings it to 4 and the release makes it
  // 5. The release at 0 0 lies off the button, so together with the press it does not count as a
  // tap.
  DriverRun r = drive("goto room1\nstate\npress 320 760\nhold 3\nstate\nrelease 0 0\nstate\n");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.states[0]["screen"], "room1");
  EXPECT_EQ(r.states[0]["frame"], 0);
  EXPECT_EQ(r.states[1]["objects"][0]["alpha"], 0.8);  // the start button shows the press
  EXPECT_EQ(r.states[2]["objects"][0]["alpha"], 1);    // a release elsewhere restores it...
  EXPECT_EQ(r.states[2]["screen"], "room1");           // ...and moves nothing
  EXPECT_EQ(r.states[1]["frame"], 4);                  // the press, then three held frames
  EXPECT_EQ(r.states[2]["frame"], 5);
}

// One space after the word is the separator and the rest is kept, so two spaces leave one at the
// front of the text. Blanks before the command are dropped, and a bare `type` confirms an empty
// string.
TEST(Driver, TypeConfirmsTheRestOfTheLineExactly) {
  Options o;
  o.save_dir = fresh_save_dir("type");
  Driver d(o);
  std::vector<std::string> got;
  for (const char* line : {"type  two spaces", "  type indented", "type"}) {
    // Each line needs a dialog of its own, since `type` is an error when no text input is open.
    Dialog in;
    in.kind = DialogKind::input;
    in.text = "name?";
    in.on_input = [&](Game&, std::string text) { got.push_back(text); };
    d.game().dialogs().open(in);
    std::ostringstream out;
    d.command(line, out);
  }
  EXPECT_EQ(got, (std::vector<std::string>{" two spaces", "indented", ""}));
  std::filesystem::remove_all(*o.save_dir);
}

TEST(Driver, BadCommandsStopWithTheLineNumberAndExitCode2) {
  // Arguments are judged before the dialog is looked for: with no question open, `answer 1`
  // complains of that, but `answer 3` complains of its range. The two bytes after `key` are the
  // start of a three-byte UTF-8 character, so they do not make one character.
  const std::pair<const char*, const char*> cases[] = {
      {"frames 1\nfly 3\n", "error: line 2: unknown command fly"},
      {"frames x\n", "error: line 1: bad frame count: x"},
      {"tapobj nothing_here\n", "error: line 1: tapobj: no object nothing_here #0 on room_start"},
      {"answer 1\n", "error: line 1: answer: no native question is open"},
      {"confirm yes\n", "error: line 1: confirm: no yes/no question is open"},
      {"ok\n", "error: line 1: ok: no message box is open"},
      {"type hello\n", "error: line 1: type: no text input is open"},
      {"goto nowhere\n", "error: line 1: goto: no screen nowhere"},
      {"answer 3\n", "error: line 1: answer: reply must be 0, 1 or 2"},
      {"tap 1\n", "error: line 1: tap: wrong number of arguments"},
      {"key ab\n", "error: line 1: key: one character, Backspace or Return"},
      {"key \xE0\xB8\n", "error: line 1: key: one character, Backspace or Return"},
      {"key\n", "error: line 1: key: wrong number of arguments"},
  };
  for (auto [script, message] : cases) {
    // Every case gets a new driver, so a failed command leaves nothing behind for the next one.
    DriverRun r = drive(script);
    EXPECT_EQ(r.code, 2) << script;
    EXPECT_EQ(r.err, std::string(message) + "\n") << script;
  }
}

TEST(Driver, ShareAndGameServicesCommandsSetWhatThePlatformAnswers) {
  // Each `ok` closes the box of one share before the next begins. The first share keeps the double
  // space in the name it is given, while number 4 is reported as Mail although the script says x.
  DriverRun r = drive(
      "frames 220\ngoto room0\nframes 1\n"
      "share finish completed 2 Copy to  Notes\nframes 1\nstate\nok\n"
      "share finish completed 4 x\nframes 1\nstate\nok\n"
      "share finish cancelled\nframes 2\nstate\n"
      "goto room1\nframes 1\ngs signin succeeds\ntapobj game_center\ntapobj game_center\n"
      "gs available off\ntapobj game_center\ngs signedin off\ngs signin fails\ntapobj game_center\nstate\n");
  ASSERT_EQ(r.code, 0) << r.err;
  ASSERT_EQ(r.states.size(), 4u);
  EXPECT_EQ(r.states[0]["dialog"]["text"], "Share completed successfully with Copy to  Notes.");
  EXPECT_EQ(r.states[1]["dialog"]["text"], "Share completed successfully with Mail.");
  EXPECT_EQ(r.states[2]["dialog"], nullptr);
  // The last state holds what was logged since the third one, that is from `goto room1` on. Only
  // the sign-in and leaderboard events are picked out, in their order, so other events may come
  // between them.
  std::vector<Json> asked;
  for (const auto& e : r.states[3]["events"])
    if (e.contains("leaderboard_post") || e.contains("leaderboard_show") || e.contains("game_services_sign_in"))
      asked.push_back(e);
  const Json post{{"leaderboard_post", {{"id", Settings().get("leaderboard_id")}, {"score", 1}}}};
  const Json show{{"leaderboard_show", true}}, sign_in{{"game_services_sign_in", true}};
  // The list ends with a sign-in attempt and no post or show behind it, which is the outcome
  // wanted after `gs signin fails`.
  EXPECT_EQ(asked, (std::vector<Json>{sign_in, post, show, show, sign_in}));
}

TEST(Driver, ShareAndGameServicesCommandsRefuseWhatTheyDoNotKnow) {
  for (const char* bad : {"share finish\n", "share finish completed\n", "share finish completed four Mail\n",
                          "share finish cancelled now\n", "share start\n", "gs signedin maybe\n", "gs available\n",
                          "gs signin perhaps\n"}) {
    DriverRun r = drive(bad);
    EXPECT_EQ(r.code, 2) << bad;
    // Only the line number is checked, not the wording after it.
    EXPECT_NE(r.err.find("error: line 1:"), std::string::npos) << bad;
  }
}

TEST(Driver, OptionsAreCheckedBeforeTheGameStarts) {
  // The program's name goes in front because `parse_options` takes arguments laid out as in
  // `main`, with the first one not an option.
  auto parse = [](std::vector<const char*> args) {
    args.insert(args.begin(), "quillaro");
    return parse_options(int(args.size()), const_cast<char**>(args.data()));
  };
  Options o = parse({"--headless", "--platform", "ios", "--seed", "7", "--set", "score_code=abcdefg"});
  EXPECT_EQ(o.platform, PlatformType::ios);
  EXPECT_EQ(o.seed, 7u);
  EXPECT_EQ(settings_from(o).get("score_code"), "abcdefg");
  EXPECT_THROW(parse({"--platform", "windows"}), UsageError);
  // A negative seed is refused, not wrapped round to a huge unsigned number.
  EXPECT_THROW(parse({"--seed", "-1"}), UsageError);
  EXPECT_THROW(parse({"--set", "nokey"}), UsageError);
  // An unknown setting name may be refused by either of the two calls; the test passes whichever
  // one throws.
  EXPECT_THROW(settings_from(parse({"--set", "not_a_setting=1"})), UsageError);
  EXPECT_THROW(parse({"--script"}), UsageError);
}

TEST(Driver, KeyTypesOnTheBoardAndBackspaceTakesItBack) {
  Options o;
  o.save_dir = fresh_save_dir("key");
  Driver d(o);
  auto state = [&] {
    std::ostringstream out;
    d.command("state", out);
    return Json::parse(out.str());
  };
  std::ostringstream ignored;
  // Tapping object9 first gets the first-run values saved before the board is opened.
  for (const char* c : {"frames 220", "tapobj object9", "goto room0", "frames 1"}) d.command(c, ignored);
  // Lists the letters of the keys in use. The object's name is tested before `on` is read, because
  // other objects may lack that field and `obj` is const.
  auto keys_on = [&](const Json& st) {
    std::vector<std::string> out;
    for (const Json& obj : st["objects"])
      if (obj["object"] == "obj_key" && obj["on"] == 1) out.push_back(obj["key"]);
    return out;
  };
  Json before = state();
  ASSERT_EQ(before["screen"], "room0");
  // The test does not fix which letters the board shows, so it types whichever key is listed
  // first.
  std::string first;
  for (const Json& obj : before["objects"])
    if (obj["object"] == "obj_key" && first.empty()) first = obj["key"];
  ASSERT_FALSE(first.empty());
  d.command("key " + first, ignored);
  // Exactly one key goes down, even if the board holds the same letter twice.
  EXPECT_EQ(keys_on(state()), std::vector<std::string>{first});
  d.command("key Backspace", ignored);
  EXPECT_TRUE(keys_on(state()).empty());
  d.command("key Return", ignored);  // no banner: nothing to release
  EXPECT_EQ(state()["screen"], "room0");
  std::filesystem::remove_all(*o.save_dir);
}

// The real binary answers each command as its line arrives, so a program can converse with it.
TEST(Driver, ConversesThroughAPipeOneLineAtATime) {
  // In each pair, index 0 is the reading end and index 1 the writing end.
  int to_game[2], from_game[2];
  ASSERT_EQ(pipe(to_game), 0);
  ASSERT_EQ(pipe(from_game), 0);
  std::string dir = fresh_save_dir("pipe");
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(to_game[0], 0);
    dup2(from_game[1], 1);
    // If the child kept this writing end of its own input, it would not see the end of input when
    // the parent closes its copy.
    close(to_game[1]);
    close(from_game[0]);
    execl(QUILLARO_BINARY, QUILLARO_BINARY, "--headless", "--save-dir", dir.c_str(), (char*)nullptr);
    // Reached only if `execl` fails. `_exit` skips the exit handlers and the buffered output
    // copied from the parent, and 127 then fails the exit code check below.
    _exit(127);
  }
  close(to_game[0]);
  // With the parent's copy closed, a child that dies gives `fgets` an end of file instead of an
  // endless wait.
  close(from_game[1]);
  FILE* out = fdopen(to_game[1], "w");
  FILE* in = fdopen(from_game[0], "r");
  // Sends text ending in a newline and reads one line back, so it must hold exactly one command
  // that prints. The flush matters: without it the command would sit in the buffer while both
  // sides wait. A reply has to fit in `buf`, or its first part would be parsed alone.
  auto ask = [&](const char* cmd) {
    std::fputs(cmd, out);
    std::fflush(out);
    char buf[65536];
    return std::fgets(buf, sizeof buf, in) ? Json::parse(buf) : Json();
  };
  EXPECT_EQ(ask("state\n")["frame"], 0);  // answered while the pipe is still open
  EXPECT_EQ(ask("frames 220\nstate\n")["screen"], "room1");
  std::fputs("quit\n", out);
  std::fclose(out);
  int status = 0;
  waitpid(child, &status, 0);
  std::fclose(in);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace q

namespace q {
namespace {
namespace fs = std::filesystem;

// One driver holds the folder, as a desktop game would: a second one says so and ends,
// unless told to share it.
TEST(DriverLock, ASecondDriverOnAHeldFolderSaysItIsInUseAndExits1) {
  Options o;
  o.save_dir = fresh_save_dir("lock");
  // Holds the folder until the test ends, so it is still held when the two later drivers ask to
  // share it.
  Driver first(o);
  const std::string cmd = std::string(QUILLARO_BINARY) + " --headless --save-dir " + *o.save_dir;
  std::string out;
  // Errors are joined to the output so that they can be read here, and the empty input lets a
  // driver that does start end at once.
  FILE* p = popen((cmd + " 2>&1 </dev/null").c_str(), "r");
  ASSERT_NE(p, nullptr);
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  int status = pclose(p);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(out, "error: the data folder " + *o.save_dir + " is in use by another game\n");
  EXPECT_EQ(std::system((cmd + " --no-lock </dev/null").c_str()), 0);
  o.no_lock = true;
  EXPECT_NO_THROW(Driver{o});
  fs::remove_all(*o.save_dir);
}

TEST(DriverLock, TemporaryFilesOfEarlierRunsAreRemovedOnceTheFolderIsHeld) {
  Options o;
  o.save_dir = fresh_save_dir("stale");
  // The files must be there before any driver starts, so the folder is made by hand.
  fs::create_directories(*o.save_dir);
  const auto hour_ago = fs::file_time_type::clock::now() - std::chrono::hours(1);
  auto put = [&](const std::string& name, bool old) {
    std::ofstream(*o.save_dir + "/" + name) << "x";
    if (old) fs::last_write_time(*o.save_dir + "/" + name, hour_ago);
  };
  // The names removed have a leading dot and end in `.tmp-` with exactly six letters or digits.
  const char* stale[] = {".save.ini.tmp-a1B2c3", ".game_services.ini.tmp-ZZZZZZ", ".save.ini.damaged-1.tmp-000000"};
  // Each name misses the pattern in some way: no leading dot, five characters, seven, a `+` among
  // the six, or no `.tmp-` part at all.
  const char* kept[] = {"save.ini.tmp-a1B2c3", ".save.ini.tmp-a1B2c", ".save.ini.tmp-a1B2c3d", ".save.ini.tmp-a1B+c3",
                        ".save.ini.bak", "notes.txt"};
  for (const char* n : stale) put(n, true);
  for (const char* n : kept) put(n, true);
  put(".save.ini.tmp-young1", false);  // being written by a game that shares the folder
  {
    // The inner block ends this driver before the locking one is built.
    Options shared = o;
    shared.no_lock = true;
    Driver without_lock(shared);  // holds nothing, so removes nothing
    for (const char* n : stale) EXPECT_TRUE(fs::exists(*o.save_dir + "/" + n)) << n;
  }
  // Construction alone does the cleaning; no command is run.
  Driver d(o);
  for (const char* n : stale) EXPECT_FALSE(fs::exists(*o.save_dir + "/" + n)) << n;
  for (const char* n : kept) EXPECT_TRUE(fs::exists(*o.save_dir + "/" + n)) << n;
  EXPECT_TRUE(fs::exists(*o.save_dir + "/.save.ini.tmp-young1"));
  fs::remove_all(*o.save_dir);
}

}  // namespace
}  // namespace q
