// The driver's language as a table: the README lists the table's forms, and a line that fits
// none of a command's forms is refused with the error those forms make.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "app/commands.h"
#include "../harness.h"

namespace q {
namespace {
// Each form is joined to its command's name as the README would print it; an empty form stands for
// the bare name, without a trailing space.
std::set<std::string> table_forms() {
  std::set<std::string> out;
  for (const auto* table : {&game_commands(), &platform_commands()})
    for (const Command& c : *table)
      for (const char* f : c.forms) out.insert(*f ? std::string(c.name) + " " + f : c.name);
  return out;
}

// The backticked items of the README's paragraph of commands, spaces and line breaks as one.
std::vector<std::string> readme_items() {
  std::ifstream in(QUILLARO_SOURCE_DIR "/README.md");
  std::stringstream text;
  text << in.rdbuf();
  std::string all = text.str();
  // Two phrases of the README's own text mark where the paragraph begins and ends, so rewording
  // either of them there fails this test.
  auto from = all.find("Commands come one per line");
  auto to = all.find("`--display-height` sets", from);
  EXPECT_NE(from, std::string::npos);
  EXPECT_NE(to, std::string::npos);
  std::string list = all.substr(from, to - from);
  std::vector<std::string> out;
  // Only a backtick ends an item, so one that wraps over a line break is still matched whole. The
  // iterator refers to both the pattern and the searched text, which is why each is a named
  // variable.
  std::regex item("`([^`]+)`");
  for (auto it = std::sregex_iterator(list.begin(), list.end(), item); it != std::sregex_iterator(); ++it)
    out.push_back(std::regex_replace((*it)[1].str(), std::regex("\\s+"), " "));
  return out;
}

// What the platform commands asked, one line a call.
struct Recorded : ScriptedPlatform {
  // to_string turns a bool into 1 or 0, so "net off" is recorded as "net 0".
  void set_net(bool on) override { said("net " + std::to_string(on)); }
  void set_fb_status(const std::string& s) override { said("fb status [" + s + "]"); }
  void set_fb_me(const Facebook::Fields& f) override {
    // The brackets tell a cleared player from one whose id is "none": the first is recorded as "fb
    // me none", the second as "fb me none [at all]".
    said(f.empty() ? "fb me none" : "fb me " + f.at("id") + " [" + f.at("name") + "]");
  }
  void set_interstitial_ready(bool r) override { said("interstitial " + std::to_string(r)); }
  void set_banner_height(int h) override { said("banner " + std::to_string(h)); }
  void finish_share(ShareResult r) override {
    said("share " + std::to_string(r.completed) + " " + std::to_string(r.activity) + " [" + r.activity_text + "]");
  }
  void set_game_services(const std::string& what, bool on) override { said("gs " + what + " " + std::to_string(on)); }
  // This check, http_busy and wait_frame are stubbed to do nothing, so the http commands reach the
  // recorder without a request having been made, and no frame is waited for.
  void check_http_waiting() override {}
  void answer_http(int status, const std::string& body) override { said("http " + std::to_string(status) + " [" + body + "]"); }
  bool http_busy() const override { return false; }
  void wait_frame(int) override {}
  nlohmann::ordered_json state(Game&) override { return {{"state", true}}; }
  void shot(const std::string& file) override { said("shot " + file); }
  void said(std::string s) { calls.push_back(std::move(s)); }
  std::vector<std::string> calls;
};

// Googletest builds a new fixture for each test, but all the lines of one test's table run against
// the same game, catalog and recorder.
struct Table : ::testing::Test {
  // What the line asked of the platform, or "error: ..." for a line refused.
  std::string run(const std::string& line) {
    // The recorder outlives a single line, so earlier calls are dropped to leave only this line's
    // in the result.
    p.calls.clear();
    std::ostringstream out;
    CommandContext c{h.game(), catalog, p, out};
    try {
      // Only a CommandError counts as a refusal and becomes text to compare; another exception
      // leaves run() and fails the test.
      run_command(line, c);
    } catch (const CommandError& e) {
      return std::string("error: ") + e.what();
    }
    // Printed output comes first, then the recorded calls joined with "; ". The state command
    // makes no recorded call, so its expected text is just the printed JSON and its newline.
    std::string got = out.str();
    for (const auto& call : p.calls) got += (got.empty() ? "" : "; ") + call;
    return got;
  }
  Catalog catalog = game_catalog();
  test::Harness h;
  Recorded p;
};
}  // namespace

// The free text at the end of a line keeps its inner spacing: the two spaces in "Copy  to Notes"
// survive, while the two before AUTHORISED are dropped as separators. Text that is left out
// arrives as an empty string.
TEST_F(Table, EachFormReachesThePlatformWithItsWordsAndTheRestOfTheLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"net off", "net 0"},
      {"fb status  AUTHORISED now", "fb status [AUTHORISED now]"},
      {"fb me 42 สมชาย  ใจดี", "fb me 42 [สมชาย  ใจดี]"},
      {"fb me none", "fb me none"},
      {"fb me none at all", "fb me none [at all]"},  // an id that happens to be "none"
      {"ads interstitial on", "interstitial 1"},
      {"ads banner_height 0", "banner 0"},
      {"share finish completed 7 Copy  to Notes", "share 1 7 [Copy  to Notes]"},
      {"share finish completed 7", "share 1 7 []"},
      {"share finish cancelled", "share 0 -1 []"},
      {"gs signin fails", "gs signin 0"},
      {"gs available on", "gs available 1"},
      {"http reply 404 a\\nb\\tc", "http 404 [a\nb\tc]"},  // the body unescaped
      {"http reply -7 ", "http -7 []"},
      {"http fail", "http -1 []"},
      {"shot a.png", "shot a.png"},
      {"state", "{\"state\":true}\n"},
      {"  # a comment", ""},
  };
  // run() returns a std::string, so the comparison is by content although the table holds plain
  // character pointers. The line is printed on failure to show which row broke.
  for (auto [line, want] : cases) EXPECT_EQ(run(line), want) << line;
}

// The message depends on how far a line fits. "gs available" lacks a word and gets every form of
// gs, while "gs signedin maybe" has the right shape and is told only the choices for its last
// word.
TEST_F(Table, ALineThatFitsNoFormIsRefusedWithTheFormsItCouldHaveTaken) {
  const std::pair<const char*, const char*> cases[] = {
      {"gs", "gs: signedin on|off, available on|off or signin succeeds|fails"},
      {"gs available", "gs: signedin on|off, available on|off or signin succeeds|fails"},
      {"gs signedin maybe", "gs signedin: on or off"},
      {"gs signin perhaps", "gs signin: succeeds or fails"},
      {"ads", "ads: interstitial on|off or banner_height N"},
      {"ads interstitial maybe", "ads interstitial: on or off"},
      {"fb status", "fb: status TEXT, me ID NAME or me none"},
      {"share finish completed", "share: finish completed N TEXT or finish cancelled"},
      {"share finish cancelled now", "share: finish completed N TEXT or finish cancelled"},
      {"net", "net: wrong number of arguments"},
      {"net maybe", "net: on or off"},
      {"state now", "state: wrong number of arguments"},
      {"settle x", "bad frame count: x"},
  };
  for (auto [line, want] : cases) EXPECT_EQ(run(line), std::string("error: ") + want) << line;
  EXPECT_TRUE(p.calls.empty());
}

// Checks both directions: each README item that starts with a command's name must be a form in the
// tables, and each form must have been seen in the README.
TEST(DriverLanguage, TheReadmeListsEveryFormOfTheTableAndNoOther) {
  std::set<std::string> forms = table_forms(), names;
  for (const auto* table : {&game_commands(), &platform_commands()})
    for (const Command& c : *table) names.insert(c.name);
  std::set<std::string> listed;
  for (const std::string& item : readme_items()) {
    // For an item without a space, find returns npos and substr keeps the whole item, so a bare
    // command is its own first word.
    std::string first = item.substr(0, item.find(' '));
    if (!names.count(first)) continue;  // `Backspace`, `Return`: words of a command, not commands
    EXPECT_TRUE(forms.count(item)) << "the README lists `" << item << "`, which the table does not know";
    listed.insert(item);
  }
  for (const std::string& f : forms) EXPECT_TRUE(listed.count(f)) << "the README does not list `" << f << "`";
}

// The set of names spans both tables, so a platform command may not reuse the name of a game
// command.
TEST(DriverLanguage, EveryCommandHasOneNameAndItsFormsAreDistinct) {
  std::set<std::string> names;
  for (const auto* table : {&game_commands(), &platform_commands()})
    for (const Command& c : *table) {
      EXPECT_TRUE(names.insert(c.name).second) << c.name;
      // A set drops repeats, so three forms with one written twice would count 2 against 3 and
      // fail.
      EXPECT_EQ(std::set<std::string>(c.forms.begin(), c.forms.end()).size(), c.forms.size()) << c.name;
    }
}
}  // namespace q
