// The save store on a real disk when save.ini is not what it should be: unreadable, not a
// file, huge, hostile, or written by two games at once. The player's file must never be
// replaced by what a failed read left in memory, and no read may stall the game.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/posix/disk_files.h"
#include "store/save_store.h"

namespace q {
namespace {
namespace fs = std::filesystem;

const std::string kPlayer = "[save]\nlv=120\ngold=9000\nlv_en=80\n";

struct Folder {
  explicit Folder(const char* tag)
      : path((fs::temp_directory_path() / ("quillaro-faults-" + std::string(tag) + "-" + std::to_string(getpid()))).string()) {
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~Folder() { fs::remove_all(path); }
  std::string file(const std::string& name = "save.ini") const { return path + "/" + name; }
  void put(const std::string& text, const std::string& name = "save.ini") const {
    std::ofstream(file(name), std::ios::binary) << text;
  }
  std::string get(const std::string& name = "save.ini") const {
    std::ifstream in(file(name), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string path;
};

// What entering the board does first: a read, then `sound` written.
void enter_board(IniStore& s) {
  getlv(s);
  set_sound(s, 1);
}

TEST(SaveFaults, SomethingOtherThanAFileInPlaceOfTheSaveIsNeverReadNorReplaced) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> make;
    std::function<bool(const std::string&)> still_there;
  } cases[] = {
      {"a folder", [](const std::string& p) { fs::create_directory(p); },
       [](const std::string& p) { return fs::is_directory(fs::symlink_status(p)); }},
      // Opened for reading with no writer, a FIFO would block the launch for ever.
      {"a FIFO", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); },
       [](const std::string& p) { return fs::is_fifo(fs::symlink_status(p)); }},
      {"a link to /dev/zero", [](const std::string& p) { fs::create_symlink("/dev/zero", p); },
       [](const std::string& p) { return fs::is_symlink(fs::symlink_status(p)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Folder dir("odd");
    c.make(dir.file());
    DiskFiles files(dir.path);
    IniStore s(files);
    EXPECT_EQ(getlv(s), 1);
    enter_board(s);
    EXPECT_EQ(getgold(s), 0);
    EXPECT_TRUE(c.still_there(dir.file()));
    auto problem = files.take_problem();
    ASSERT_TRUE(problem);
    EXPECT_EQ(problem->kind, FileProblem::Kind::read);
  }
}

// Runs f while no file can be opened (EMFILE), as when the game has run out of descriptors.
template <class F>
void without_descriptors(F&& f) {
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
  std::vector<int> held;
  rlimit low = old;
  low.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) held.push_back(fd);
  f();
  for (int fd : held) ::close(fd);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &old), 0);
}

TEST(SaveFaults, AFailedReadNeverLeadsToAWriteOverThePlayersFile) {
  Folder dir("emfile");
  dir.put(kPlayer);
  DiskFiles files(dir.path);
  IniStore s(files);
  without_descriptors([&] {
    EXPECT_EQ(getlv(s), 1);  // played from memory meanwhile
    set_sound(s, 1);
  });
  EXPECT_EQ(dir.get(), kPlayer);
  // Descriptors are back: the next operation reads the file again, and only then writes.
  set_sound(s, 1);
  EXPECT_EQ(getlv(s), 120);
  EXPECT_EQ(getgold(s), 9000);
  EXPECT_EQ(dir.get(), "[save]\nlv=120\ngold=9000\nlv_en=80\nsound=1\n");
}

// EACCES: a save the player's game may replace (its folder is theirs) but not read.
TEST(SaveFaults, AnUnreadableSaveIsNeverReplaced) {
  Folder dir("eacces");
  dir.put(kPlayer);
  const uid_t player = getuid() == 0 ? 65534 : getuid();  // root reads any file: play as nobody
  ASSERT_EQ(chown(dir.path.c_str(), player, gid_t(-1)), 0);
  ASSERT_EQ(chmod(dir.file().c_str(), 0), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (getuid() == 0 && setuid(player) != 0) _exit(3);
    DiskFiles files(dir.path);
    IniStore s(files);
    enter_board(s);
    auto p = files.take_problem();
    _exit(p && p->reason == "Permission denied" ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  chmod(dir.file().c_str(), 0644);
  EXPECT_EQ(dir.get(), kPlayer);
}

TEST(SaveFaults, AFileOfManyKeysKeepsTheGamesKeysAndABoundedNumberOfOthers) {
  Folder dir("keys");
  std::string text = "[save]\n";
  for (int k = 0; k < 5000; ++k) text += "junk" + std::to_string(k) + "=" + std::to_string(k) + "\n";
  for (int k = 0; k < 500; ++k) text += "[section" + std::to_string(k) + "]\nx=1\n";
  text += "[save]\nlv=12\ngold=340\n";
  dir.put(text);
  DiskFiles files(dir.path);
  IniStore s(files);
  EXPECT_EQ(getlv(s), 12);
  EXPECT_EQ(getgold(s), 340);
  set_vote(s, 1);
  auto written = IniStore::parse(dir.get());
  std::size_t keys = 0;
  for (const auto& section : written) keys += section.values.size();
  EXPECT_LE(keys, IniStore::kMaxOtherKeys + 5);
  EXPECT_EQ(getlv(s), 12);
  IniStore again(files);
  EXPECT_EQ(getlv(again), 12);
  EXPECT_EQ(get_vote(again), 1);
}

TEST(SaveFaults, AFileLargerThanTheLimitIsReadFromItsFirstPartOnly) {
  Folder dir("large");
  std::string text = "[save]\nlv=7\n";
  text += std::string(IniStore::kMaxBytes, ';');
  text += "\ngold=500\n";
  dir.put(text);
  DiskFiles files(dir.path);
  IniStore s(files);
  EXPECT_EQ(getlv(s), 7);
  EXPECT_EQ(getgold(s), 0);  // beyond the limit: never read
  // A line cut by the limit is not read as a shorter number.
  Folder cut("cut");
  cut.put("[save]\n" + std::string(IniStore::kMaxBytes - 7 - 7, '\n') + "gold=9000\n");
  DiskFiles cut_files(cut.path);
  IniStore t(cut_files);
  EXPECT_EQ(getgold(t), 0);
}

std::string utf16(const std::string& ascii, bool little) {
  std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
  for (char c : ascii) out += little ? std::string{c, '\0'} : std::string{'\0', c};
  return out;
}

// Every form a player's editor or a foreign tool plausibly writes is read whole; what is
// still not understood is kept byte for byte beside the fresh file that replaces it.
TEST(SaveFaults, ASaveIsOnlyReplacedWhenUnderstoodOrKeptFirst) {
  std::string huge = "[save]\n";
  for (int k = 0; huge.size() < 10'000'000; ++k) huge += "junk" + std::to_string(k) + "=1\n";
  huge += "lv=120\ngold=9000\nlv_en=80\n";
  struct Case {
    const char* what;
    std::string bytes;
    bool kept;
    double lv, gold, lv_en;  // read back after the board was entered
  } cases[] = {
      {"CR endings", "[save]\rlv=120\rgold=9000\rlv_en=80\r", false, 120, 9000, 80},
      {"CRLF endings", "[save]\r\nlv=120\r\ngold=9000\r\nlv_en=80\r\n", false, 120, 9000, 80},
      {"no ending at the end", "[save]\nlv=120\ngold=9000\nlv_en=80", false, 120, 9000, 80},
      {"a byte-order mark", "\xEF\xBB\xBF" + kPlayer, false, 120, 9000, 80},
      {"two byte-order marks", "\xEF\xBB\xBF\xEF\xBB\xBF" + kPlayer, false, 120, 9000, 80},
      {"UTF-16, little end first", utf16("[save]\r\nlv=120\r\ngold=9000\r\nlv_en=80\r\n", true), false, 120, 9000, 80},
      {"UTF-16, big end first", utf16(kPlayer, false), false, 120, 9000, 80},
      {"a Thai comment", "; ความคืบหน้า\n" + kPlayer, false, 120, 9000, 80},
      {"a NUL inside a value", std::string("[save]\nlv=12\0 3\ngold=9000\nlv_en=80\n", 35), true, 1, 9000, 80},
      {"a byte that is not UTF-8", "[save]\nlv=120\ngold=9000\n; caf\xE9\nlv_en=80\n", true, 120, 9000, 80},
      {"a line that is nothing", "[save]\nlv=120\nlevel twelve\ngold=9000\nlv_en=80\n", true, 120, 9000, 80},
      {"a torn header", "[save]\nlv=120\ngold=9000\nlv_en=80\n[sav\n", true, 120, 9000, 80},
      {"a key in no section", "name=1\n" + kPlayer, true, 120, 9000, 80},
      {"a value that is text", kPlayer + "name=Ann\n", true, 120, 9000, 80},
      {"a file over the read limit", huge, true, 1, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Folder dir("forms");
    dir.put(c.bytes);
    {
      DiskFiles files(dir.path);
      IniStore s(files);
      enter_board(s);
      set_vote(s, 1);  // a second write: the copy is made once
      auto problem = files.take_problem();
      EXPECT_EQ(bool(problem), c.kept);
      if (problem) {
        EXPECT_EQ(problem->kind, FileProblem::Kind::kept);
        EXPECT_EQ(fs::path(problem->reason).parent_path(), fs::path(dir.path));
      }
    }
    std::vector<std::string> copies;
    for (const auto& e : fs::directory_iterator(dir.path))
      if (e.path().filename() != "save.ini") copies.push_back(e.path().filename().string());
    if (c.kept) {
      ASSERT_EQ(copies.size(), 1u);
      EXPECT_EQ(copies[0].rfind("save.ini.damaged-", 0), 0u) << copies[0];
      EXPECT_EQ(copies[0].size(), std::string("save.ini.damaged-YYYYMMDD-HHMMSS").size());
      EXPECT_TRUE(dir.get(copies[0]) == c.bytes);
    } else {
      EXPECT_TRUE(copies.empty());
    }
    DiskFiles files(dir.path);
    IniStore again(files);
    EXPECT_EQ(getlv(again), c.lv);
    EXPECT_EQ(getgold(again), c.gold);
    EXPECT_EQ(getlv_en(again), c.lv_en);
    EXPECT_EQ(get_sound(again), 1);
    EXPECT_EQ(get_vote(again), 1);
    EXPECT_LT(dir.get().size(), IniStore::kMaxBytes);
    set_sound(again, 1);
    EXPECT_FALSE(files.take_problem());  // the fresh file is the game's own: nothing more to keep
  }
}

// Two games on one folder, each rewriting save.ini as fast as it can; a third process reads.
// Every read must be one whole version written by one of them.
TEST(SaveFaults, TwoWritersOnOneFolderNeverShowAReaderATornFile) {
  Folder dir("two");
  std::string pads[3];
  for (int w = 1; w <= 2; ++w)
    for (int k = 0; k < 1500; ++k) pads[w] += "pad" + std::to_string(k) + "=" + std::to_string(w) + "\n";
  auto version = [&](int writer, int n) {
    return "[save]\nlv=" + std::to_string(writer) + "\ngold=" + std::to_string(n) + "\n" + pads[writer];
  };
  DiskFiles(dir.path).write("save.ini", version(1, 0));
  pid_t writers[2];
  for (int w = 0; w < 2; ++w) {
    writers[w] = fork();
    ASSERT_GE(writers[w], 0);
    if (writers[w] == 0) {
      DiskFiles f(dir.path);
      for (int n = 1;; ++n) f.write("save.ini", version(w + 1, n));
    }
  }
  int torn = 0;
  for (int i = 0; i < 5000 && torn == 0; ++i) {
    const std::string text = dir.get();
    int writer = 0, n = 0;
    const bool whole = std::sscanf(text.c_str(), "[save]\nlv=%d\ngold=%d\n", &writer, &n) == 2 &&
                       (writer == 1 || writer == 2) && text == version(writer, n);
    torn += !whole;
  }
  for (pid_t w : writers) {
    kill(w, SIGKILL);
    waitpid(w, nullptr, 0);
  }
  EXPECT_EQ(torn, 0);
}

}  // namespace
}  // namespace q
