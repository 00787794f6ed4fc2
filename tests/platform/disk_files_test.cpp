#include "platform/posix/disk_files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>

#include "platform/ini_store.h"

namespace q {
namespace {

std::string temp_folder(const char* tag) {
  auto p = std::filesystem::temp_directory_path() / (std::string("quillaro-") + tag + "-" + std::to_string(getpid()));
  std::filesystem::remove_all(p);
  return p.string();
}

TEST(DiskFiles, ReadsBackWhatItWroteAndReplacesItWhole) {
  std::string dir = temp_folder("rw");
  DiskFiles f(dir);
  EXPECT_FALSE(f.read("save.ini"));
  EXPECT_TRUE(f.write("save.ini", "[save]\nlv=1\n"));
  EXPECT_TRUE(f.write("save.ini", "[save]\nlv=2\n"));
  EXPECT_EQ(f.read("save.ini"), "[save]\nlv=2\n");
  EXPECT_FALSE(std::filesystem::exists(dir + "/save.ini.tmp"));
  std::filesystem::remove_all(dir);
}

TEST(DiskFiles, RefusesNamesThatCouldLeaveItsFolder) {
  std::string dir = temp_folder("names");
  DiskFiles f(dir);
  for (const char* bad : {"../save.ini", "a/b", "/etc/passwd", "..", ".", "", "sa ve.ini"}) {
    EXPECT_FALSE(f.write(bad, "x")) << bad;
    EXPECT_FALSE(f.read(bad)) << bad;
  }
  std::filesystem::remove_all(dir);
}

TEST(DiskFiles, AFailedWriteLeavesTheOldFileAndIsReportedOnceUntilTaken) {
  std::string dir = temp_folder("fail");
  DiskFiles f(dir);
  ASSERT_TRUE(f.write("save.ini", "[save]\nlv=3\n"));
  EXPECT_FALSE(f.take_problem());
  // The folder's place taken by a file: neither a temporary file nor the folder's flush can be made.
  std::filesystem::rename(dir, dir + ".moved");
  { std::ofstream(dir) << "x"; }
  EXPECT_FALSE(f.write("save.ini", "[save]\nlv=4\n"));
  EXPECT_FALSE(f.write("save.ini", "[save]\nlv=5\n"));
  auto p = f.take_problem();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->kind, FileProblem::Kind::write);
  EXPECT_EQ(p->name, "save.ini");
  EXPECT_EQ(p->reason, "Not a directory");
  EXPECT_FALSE(f.take_problem());  // one of a kind until taken
  std::filesystem::remove(dir);
  std::filesystem::rename(dir + ".moved", dir);
  EXPECT_EQ(f.read("save.ini"), "[save]\nlv=3\n");
  std::filesystem::remove_all(dir);
}

// A folder that can be written into but not opened (write and search rights, no read) lets the
// new file be renamed in, but not flushed: the write must not be called a success.
TEST(DiskFiles, AWriteWhoseFolderCannotBeFlushedIsAFailure) {
  std::string dir = temp_folder("noflush");
  std::filesystem::create_directories(dir);
  const uid_t player = getuid() == 0 ? 65534 : getuid();  // root reads any folder: play as nobody
  ASSERT_EQ(chown(dir.c_str(), player, gid_t(-1)), 0);
  ASSERT_EQ(chmod(dir.c_str(), 0300), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (getuid() == 0 && setuid(player) != 0) _exit(3);
    DiskFiles f(dir);
    const bool stored = f.write("save.ini", "[save]\nlv=1\n");
    auto p = f.take_problem();
    _exit(!stored && p && p->kind == FileProblem::Kind::write && p->reason == "Permission denied" ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  chmod(dir.c_str(), 0700);
  std::filesystem::remove_all(dir);
}

TEST(DiskFiles, OnlyOneHolderOfTheFolderLockAtATime) {
  std::string dir = temp_folder("lock");
  auto first = std::make_unique<DiskFiles>(dir);
  DiskFiles second(dir);
  EXPECT_TRUE(first->lock());
  EXPECT_FALSE(second.lock());
  // Another process sees it held too.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(DiskFiles(dir).lock() ? 1 : 0);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  first.reset();
  EXPECT_TRUE(second.lock());
  std::filesystem::remove_all(dir);
}

// A child process rewrites save.ini as fast as it can and is killed at a random moment; the
// file must always be one whole version, never torn, never empty.
TEST(DiskFiles, AWriterKilledAtAnyMomentLeavesAWholeFile) {
  std::string dir = temp_folder("crash");
  std::mt19937 rng(12345);
  auto version = [](int n) {
    IniStore::Contents c{{"save", {{"lv", double(n)}, {"gold", double(n * 10)}}}};
    for (int k = 0; k < 2000; ++k) c[0].values.emplace_back("pad" + std::to_string(k), n);  // ~30 KB
    return IniStore::format(c);
  };
  {
    DiskFiles f(dir);
    ASSERT_TRUE(f.write("save.ini", version(0)));
  }
  for (int round = 0; round < 40; ++round) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      DiskFiles f(dir);
      for (int n = 1;; ++n) f.write("save.ini", version(n));
    }
    usleep(std::uniform_int_distribution<int>(200, 20000)(rng));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    DiskFiles f(dir);
    auto text = f.read("save.ini");
    ASSERT_TRUE(text);
    auto parsed = IniStore::parse(*text);
    ASSERT_EQ(parsed.size(), 1u) << "round " << round;
    int n = int(parsed[0].values.at(0).second);
    EXPECT_EQ(*text, version(n)) << "round " << round;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace q
