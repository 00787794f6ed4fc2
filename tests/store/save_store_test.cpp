/*
 * Checks how the numbers in save.ini and map.ini are read, defaulted, clamped and written back,
 * with files held in memory. The StartButton tests launch a whole game on a prepared save and tap
 * the start button, while most others put an IniStore straight over MemoryFiles, or over a variant
 * that fails on demand. A save has to be in place before the launch or the store's first read.
 * Many checks compare the file's exact text, so key order and number format count too. The last
 * two tests go through the game's rooms to see what is drawn and which files play leaves behind.
 */
#include "store/save_store.h"

#include <gtest/gtest.h>

#include "../harness.h"

namespace q {
namespace {

// A store on the start screen's doorstep: the game at room1 with save.ini as given.
struct StartButton : ::testing::Test {
  // Call this before press_start, which launches the game.
  void with_save(const std::string& text) { h.files().files["save.ini"] = text; }
  // Static, with the harness passed in, so that a test looping over several saves can launch a new
  // game for each.
  static void press_start(test::Harness& h) {
    h.launch_to("room1");
    Object* start = nullptr;
    for (Object* o : h.game().objects())
      if (o->name() == "object9") start = o;
    ASSERT_NE(start, nullptr);
    h.tap(*start);
  }
  void press_start() { press_start(h); }
  // The fallback of -999 keeps a missing key apart from a stored 0.
  double get(const std::string& key) { return save_read(h.ini(), key, -999); }
  test::Harness h;
};

TEST_F(StartButton, ANewDeviceReadsEveryDefault) {
  IniStore& s = h.ini();
  EXPECT_EQ(getlv(s), 1);
  EXPECT_EQ(getlv_en(s), 1);
  EXPECT_EQ(getgold(s), 0);
  EXPECT_EQ(get_vote(s), 0);
  EXPECT_EQ(get_sound(s), 1);
  EXPECT_EQ(get_map(s, "anything"), 0);
  // Reading defaults must not create the file.
  EXPECT_FALSE(s.exists("save.ini"));
}

TEST_F(StartButton, FirstReleaseWritesTheFirstRunValuesAndMovesOn) {
  press_start();
  // The keys stand in the order they were written. lv is now stored as 0, so getlv gives 0 below
  // and no longer its default of 1.
  EXPECT_EQ(h.files().files["save.ini"], "[save]\nlv=0\ngold=500\nsound=1\nlv_en=0\n");
  EXPECT_EQ(getlv(h.ini()), 0);
  EXPECT_NE(h.game().room(), "room1");
  EXPECT_TRUE(h.log().contains("sound", "sound0"));
}

// A stored level of 0 still counts as a first run: gold and sound are set again, but an lv_en that
// exists is kept. In the first case gold goes from 830 to 500 and sound from 0 to 1, while lv_en
// stays 12.
TEST_F(StartButton, WhileTheThaiLevelIsZeroGoldGoesBackTo500) {
  struct Case {
    const char* save;
    double gold, lv_en;
  } cases[] = {
      {"[save]\nlv=0\ngold=830\nsound=0\nlv_en=12\n", 500, 12},  // gold earned in English
      {"[save]\nlv=0\ngold=20\nlv_en=0\n", 500, 0},              // gold spent on hints
  };
  for (const auto& c : cases) {
    test::Harness fresh;
    fresh.files().files["save.ini"] = c.save;
    press_start(fresh);
    EXPECT_EQ(save_read(fresh.ini(), "gold", -1), c.gold) << c.save;
    EXPECT_EQ(save_read(fresh.ini(), "sound", -1), 1) << c.save;
    EXPECT_EQ(save_read(fresh.ini(), "lv_en", -1), c.lv_en) << c.save;
  }
}

TEST_F(StartButton, OnceAThaiLevelIsSolvedItWritesNothing) {
  // A comment after the level must not make it read as missing, or the first-run values
  // would be written over it.
  for (const char* save : {"[save]\nlv=4\ngold=20\nlv_en=3\n", "[save]\nlv=12 ; my progress\ngold=20\nlv_en=3\n"}) {
    test::Harness fresh;
    fresh.files().files["save.ini"] = save;
    press_start(fresh);
    // The write count is checked as well as the text, since rewriting the same bytes would leave
    // the text equal.
    EXPECT_EQ(fresh.files().writes, 0) << save;
    EXPECT_EQ(fresh.files().files["save.ini"], save);
  }
}

TEST_F(StartButton, AMissingEnglishLevelIsCreatedWithoutTouchingTheRest) {
  // lv is 4, so the first-run values do not apply and gold stays 20; only the absent lv_en is
  // filled in.
  with_save("[save]\nlv=4\ngold=20\n");
  press_start();
  EXPECT_EQ(get("lv"), 4);
  EXPECT_EQ(get("gold"), 20);
  EXPECT_EQ(get("lv_en"), 0);
}

TEST(SaveStore, SetgoldLowersByTheAmountWithNoFloor) {
  MemoryFiles files;
  IniStore s(files);
  save_write(s, "gold", 50);
  // The argument is the amount to take away, not the new balance: 50 - 50 leaves 0.
  setgold(s, 50);
  EXPECT_EQ(getgold(s), 0);
  MemoryFiles empty;
  IniStore t(empty);
  // With no file, gold counts as 0, so taking 50 stores -50.
  setgold(t, 50);
  EXPECT_EQ(getgold(t), -50);
  EXPECT_EQ(empty.files["save.ini"], "[save]\ngold=-50\n");
}

TEST(SaveStore, EveryReadSeesTheLatestWriteAndEveryWriteReachesTheFile) {
  MemoryFiles files;
  // b reads nothing until a has written, so the 10 it returns below can only have come from the
  // file.
  IniStore a(files), b(files);
  save_write(a, "gold", 10);
  EXPECT_EQ(getgold(a), 10);
  EXPECT_EQ(getgold(b), 10);  // a second store, reading the file itself
  EXPECT_EQ(files.writes, 1);
}

TEST(SaveStore, MapFileHasItsOwnSectionAndDefault) {
  MemoryFiles files;
  IniStore s(files);
  set_map(s, "stars", 3);
  EXPECT_EQ(get_map(s, "stars"), 3);
  EXPECT_EQ(get_map(s, "other"), 0);
  EXPECT_EQ(files.files["map.ini"], "[map]\nstars=3\n");
  // count() is used because indexing the map would itself create the entry.
  EXPECT_EQ(files.files.count("save.ini"), 0u);
}

// A value that is not wholly a number counts as missing and gives that key's own default, 1 for lv
// and 0 for gold: "12abc" is not read as 12. Numbers too large are clamped instead, so -1e400
// becomes -kLargest, and 1e-400 becomes 0 rather than the default 1.
TEST(SaveStore, ADamagedFileKeepsWhatIsReadableAndDefaultsTheRest) {
  struct Case {
    std::string text;
    double lv, gold;  // expected getlv, getgold
  } cases[] = {
      {"", 1, 0},
      {"garbage\n\x01\x02\xff\n[save]\nlv=7\nnonsense line\ngold=120\n", 7, 120},
      {"lv=7\ngold=120\n", 1, 0},                       // no section at all
      {"[other]\nlv=7\n[save]\ngold=5\n", 1, 5},        // the key in the wrong section
      {"[save]\nlv=seven\ngold=12abc\n", 1, 0},         // not numbers
      {"[save]\nlv=nan\ngold=inf\n", 1, 0},             // not finite
      {"[save]\nlv=3.0\ngold=12.5\n", 3, 12.5},         // reals are read too
      {"[save]\r\nlv = 9 \r\ngold=\"40\"\r\n", 9, 40},  // CRLF, spaces, quotes
      {"[save\nlv=2\n[save]\ngold=1\n", 1, 1},          // a torn header owns nothing
      {"\xEF\xBB\xBF[save]\nlv=12\ngold=40\n", 12, 40},   // saved by an editor that marks UTF-8
      {"[save] ; mine\nlv=12 ; my progress\ngold=40# spent\n", 12, 40},  // comments after values
      {"[save]\nlv=\"7\" ; quoted\ngold=+3\n", 7, 3},
      {"[save]\nlv=0x10\ngold=12 and more\n", 1, 0},  // not numbers of this file
      {"[save]\nlv=1e19\ngold=1e300\n", IniStore::kLargest, IniStore::kLargest},  // clamped
      {"[save]\nlv=-1e300\ngold=-1e400\n", -IniStore::kLargest, -IniStore::kLargest},
      {"[save]\nlv=1e-400\ngold=1" + std::string(400, '0') + "\n", 0, IniStore::kLargest},
      {"[save]\nlv=1e+\ngold=.\n", 1, 0},           // an exponent without digits; a point alone
      {"[save]\nlv=.5e1\ngold=2.E-1\n", 5, 0.2},   // the shapes the writer never makes
  };
  for (const auto& c : cases) {
    MemoryFiles files;
    files.files["save.ini"] = c.text;
    IniStore s(files);
    // Only the first 60 characters are shown, as one row holds a number of 401 digits.
    EXPECT_EQ(getlv(s), c.lv) << c.text.substr(0, 60);
    EXPECT_EQ(getgold(s), c.gold) << c.text.substr(0, 60);
  }
}

TEST(SaveStore, WritingOverADamagedFileKeepsEveryReadableKey) {
  MemoryFiles files;
  files.files["save.ini"] = "junk\n[save]\nlv=7\ngold=oops\nvote=1\n";
  IniStore s(files);
  setgold(s, 50);
  // "oops" reads as 0, so taking 50 gives -50. The unreadable gold line and the junk are dropped,
  // which is why gold now comes after vote.
  EXPECT_EQ(files.files["save.ini"], "[save]\nlv=7\nvote=1\ngold=-50\n");
}

// Files whose reads and writes fail on demand, as a disk with EIO, EMFILE or no space does.
struct FlakyFiles : MemoryFiles {
  // How many of the next reads fail; each failure counts it down, and at 0 reads work again.
  int failing_reads = 0;
  // Unlike the read counter, this holds until a test clears it.
  bool failing_writes = false;
  FileRead read_at_most(const std::string& name, std::size_t limit) override {
    if (failing_reads > 0) {
      --failing_reads;
      // Reported as failed, not as an empty file, so the store can tell that there may be a save
      // it has not seen.
      return {FileRead::Status::failed, "", false};
    }
    return MemoryFiles::read_at_most(name, limit);
  }
  bool write(const std::string& name, const std::string& bytes) override {
    // A refused write never reaches MemoryFiles, so the stored text and the write count stay as
    // they were.
    return !failing_writes && MemoryFiles::write(name, bytes);
  }
};

TEST(SaveStore, AReadThatFailsIsTriedAgainAtEachOperationAndNothingIsWrittenUntilOneSucceeds) {
  FlakyFiles files;
  files.files["save.ini"] = "[save]\nlv=120\ngold=9000\nlv_en=80\n";
  // One try each for getlv, set_sound and get_sound; getgold is then the first to see the file.
  files.failing_reads = 3;
  IniStore s(files);
  EXPECT_EQ(getlv(s), 1);
  set_sound(s, 0);  // played from memory: read back, but never written
  EXPECT_EQ(get_sound(s), 0);
  EXPECT_EQ(files.writes, 0);
  // The fourth read succeeds: the file wins over what was played from defaults.
  EXPECT_EQ(getgold(s), 9000);
  // The 0 set while reads failed is gone. The file has no sound key, so the default of 1 is back.
  EXPECT_EQ(get_sound(s), 1);
  set_sound(s, 1);
  EXPECT_EQ(files.files["save.ini"], "[save]\nlv=120\ngold=9000\nlv_en=80\nsound=1\n");
}

TEST(SaveStore, AWriteThatFailsKeepsPlayInMemoryAndIsStoredWholeAtTheNextWrite) {
  FlakyFiles files;
  files.files["save.ini"] = "[save]\ngold=100\n";
  IniStore s(files);
  files.failing_writes = true;
  setgold(s, 50);
  // 100 - 50 is held in memory, while the file still says 100.
  EXPECT_EQ(getgold(s), 50);
  EXPECT_EQ(files.files["save.ini"], "[save]\ngold=100\n");
  files.failing_writes = false;
  // Each write stores the whole file, so setting vote also brings the earlier gold=50 to disk.
  set_vote(s, 1);
  EXPECT_EQ(files.files["save.ini"], "[save]\ngold=50\nvote=1\n");
}

TEST(SaveStore, WholeNumbersAreWrittenPlainAndComeBackExactly) {
  for (double v : {0.0, 1.0, -50.0, 500.0, 2147483.0, IniStore::kLargest, -IniStore::kLargest, 0.5, -1e-3}) {
    MemoryFiles files;
    IniStore s(files);
    save_write(s, "gold", v);
    // A new store has nothing in memory, so the value has to survive the trip through text. The
    // comparison is exact, for 0.5 and -1e-3 too.
    IniStore fresh(files);
    EXPECT_EQ(getgold(fresh), v) << files.files["save.ini"];
  }
  EXPECT_EQ(IniStore::format_number(500), "500");
  EXPECT_EQ(IniStore::format_number(-50), "-50");
  // Beyond the range: clamped, never wrapped.
  MemoryFiles files;
  IniStore s(files);
  save_write(s, "gold", IniStore::kLargest);
  // 999999999 + 10 is over the limit and is stored as 999999999 again.
  save_write(s, "gold", getgold(s) + 10);
  EXPECT_EQ(files.files["save.ini"], "[save]\ngold=999999999\n");
}

}  // namespace
}  // namespace q

namespace q {
namespace {

// Gives the first match in the order of objects(), or nullptr if there is none.
Object* first_named(Game& g, const std::string& name) {
  for (Object* o : g.objects())
    if (o->name() == name) return o;
  return nullptr;
}

TEST(SaveStore, AHugeGoldShowsClampedOnTheGameScreen) {
  // The first pair names its type so that the list's element type can be deduced; the second then
  // converts to it.
  for (auto [save, shown] : {std::pair{"[save]\ngold=1e300\n", "999999999"}, {"[save]\ngold=-1e19\n", "-999999999"}}) {
    test::Harness h;
    h.files().files["save.ini"] = save;
    h.launch_to("room1");
    // Goes to the room directly, not through the start button, which would write the first-run 500
    // over this gold.
    h.game().script([&] { h.game().goto_room("room0"); });
    h.run_frames(2);
    std::string drawn;
    // If nothing is drawn in this font, drawn stays empty and the check below fails.
    for (const DrawCall* t : h.platform().renderer.texts())
      if (t->style.font == "font_gold") drawn = t->text;
    EXPECT_EQ(drawn, shown) << save;
  }
}

TEST(SaveStore, PlayNeverCreatesTheMapFile) {
  test::Harness h;
  h.launch_to("room1");
  h.tap(*first_named(h.game(), "object9"));
  ASSERT_TRUE(h.run_until(200, [&] { return h.game().room() == "room_map"; }));
  h.tap(*first_named(h.game(), "btn_map"));
  ASSERT_EQ(h.game().room(), "room0");
  h.tap(*first_named(h.game(), "help3"));  // the first-run 500 gold buys the solution
  ASSERT_NE(first_named(h.game(), "btn_win"), nullptr);
  h.tap(*first_named(h.game(), "btn_win"));
  h.run_frames(130);
  EXPECT_EQ(h.game().room(), "room0");
  // The first run stored lv_en=0 and gold=500, so one solved board raises the level by 1, and the
  // round costs 470 in all.
  EXPECT_EQ(save_read(h.ini(), "lv_en", -1), 1);
  EXPECT_EQ(save_read(h.ini(), "gold", -1), 30);
  EXPECT_EQ(h.files().files.count("map.ini"), 0u);
  EXPECT_TRUE(h.files().files.count("save.ini"));
}

}  // namespace
}  // namespace q
