// The desktop's card for a save that cannot be made, on a game whose data folder misbehaves.
#include "platform/desktop/save_notice.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "../harness.h"
#include "platform/posix/disk_files.h"

namespace q {
namespace {
namespace fs = std::filesystem;

// files, notice and h are built in that order before the constructor's body runs, each needing the
// one before it or its address. h goes first at the end, while the notice in its overlays still
// exists.
struct Notice : ::testing::Test {
  Notice() {
    fs::remove_all(dir);
    fs::create_directories(dir);
    h.platform().services.overlays.push_back(&notice);
    h.launch_to("room1");
  }
  ~Notice() override { fs::remove_all(dir); }
  // Taps the first object9 and returns. FAIL() can only stand in a function that returns void, so
  // the tap's result is not handed on.
  void press_start() {
    for (Object* o : h.game().objects())
      if (o->name() == "object9") return h.tap(*o);
    FAIL() << "no start button on " << h.game().room();
  }
  bool title_drawn(const char* title = SaveNotice::kTitle) {
    for (const DrawCall* c : h.platform().renderer.texts())
      if (c->text == title) return true;
    return false;
  }
  const std::string dir = (fs::temp_directory_path() / ("quillaro-notice-" + std::to_string(getpid()))).string();
  DiskFiles files{dir};
  SaveNotice notice{files};
  test::Harness h{game_catalog(), 1, &files};
};

TEST_F(Notice, TellsOnceOfAReadThatFailedAndOnceOfAWriteThatFailed) {
  // A pipe has the name of the save: it exists but is no regular file, and a plain open for
  // reading would wait for a writer.
  ASSERT_EQ(mkfifo((dir + "/save.ini").c_str(), 0644), 0);
  h.run_frames(1);
  // No trouble is told at launch; the card comes after the start button is pressed.
  EXPECT_FALSE(notice.open());
  press_start();
  h.run_frames(1);
  ASSERT_TRUE(notice.open());
  EXPECT_TRUE(title_drawn());
  EXPECT_NE(notice.text().find("save.ini could not be read (it is not a regular file)"), std::string::npos);
  // The failed read must not have put a new file in the pipe's place.
  EXPECT_TRUE(fs::is_fifo(dir + "/save.ini"));
  // The card takes the touches; only its pill closes it.
  h.tap(320, 200);
  EXPECT_TRUE(notice.open());
  // This comes to y = 778 - 72 = 706, on the pill; the tap at y = 200 was on the card but beside
  // it.
  h.tap(320, (1136 + 420) / 2.0 - 72);
  EXPECT_FALSE(notice.open());
  h.run_frames(1);
  EXPECT_FALSE(title_drawn());

  // The same trouble again is not told again.
  h.ini().read("save.ini", "save", "lv", 0);
  h.run_frames(2);
  EXPECT_FALSE(notice.open());

  // A write that fails is news of another kind.
  fs::remove(dir + "/save.ini");
  EXPECT_EQ(h.ini().read("save.ini", "save", "lv", 0), 0);  // truly absent now: a fresh store
  // With a plain file where the folder was, any path below it fails with "Not a directory".
  fs::rename(dir, dir + ".away");
  std::ofstream(dir) << "not a folder";
  h.ini().write("save.ini", "save", "gold", 10);
  h.run_frames(1);
  ASSERT_TRUE(notice.open());
  EXPECT_NE(notice.text().find("save.ini could not be written (Not a directory)"), std::string::npos);
  fs::remove(dir);
  fs::remove_all(dir + ".away");
}

TEST_F(Notice, TellsOnceWhereADamagedSaveWasKept) {
  auto damage_and_write = [&] {
    std::ofstream(dir + "/save.ini") << "[save]\nlv=12\nnot a line of ours\n";
    // Without this the write could go by contents read earlier and never meet the damaged file.
    h.ini().forget();
    h.ini().write("save.ini", "save", "gold", 10);
    h.run_frames(1);
  };
  damage_and_write();
  ASSERT_TRUE(notice.open());
  EXPECT_TRUE(title_drawn(SaveNotice::kKeptTitle));
  // The end of the kept file's name is left open, so only the part before it is compared.
  EXPECT_NE(notice.text().find("kept as it was in " + dir + "/save.ini.damaged-"), std::string::npos) << notice.text();
  h.tap(320, (1136 + 420) / 2.0 - 72);
  EXPECT_FALSE(notice.open());
  // The same damage a second time brings no second card.
  damage_and_write();
  EXPECT_FALSE(notice.open());
}

}  // namespace
}  // namespace q
