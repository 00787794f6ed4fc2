// A database that stops answering: PostgreSQL stopped outright with SIGSTOP, in a cluster of
// the test's own so no other test shares the freeze.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <dirent.h>
#include <thread>

#include "tests/server/fixture.h"

namespace q::test {
namespace {

// The cluster's postmaster and every process it started.
std::vector<pid_t> cluster_processes(const fs::path& data) {
  // PostgreSQL writes the postmaster's process id on the first line of this file, so reading one
  // integer is enough.
  std::ifstream pidfile(data / "postmaster.pid");
  pid_t master = 0;
  pidfile >> master;
  std::vector<pid_t> out{master};
  for (const auto& e : fs::directory_iterator("/proc")) {
    std::string name = e.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(e.path() / "stat");
    std::string line;
    std::getline(stat, line);
    // The second field of the stat line is the command name in parentheses, and it may hold spaces
    // or ')' itself, so the search runs from the right. In "71 (a) b) S 70" the last ')' follows
    // b, and close + 2 lands on "S 70". A process that ended since the listing gives an empty line
    // and is skipped.
    auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state;
    pid_t ppid = 0;
    rest >> state >> ppid;
    // PostgreSQL's server processes are direct children of the postmaster, so one level of
    // parentage is enough.
    if (ppid == master) out.push_back(std::stoi(name));
  }
  return out;
}

class StoppedDatabaseTest : public ::testing::Test {
 protected:
  // QUILLARO_TEST_PG is just a switch here, since the test starts its own cluster. FAIL and
  // GTEST_SKIP both return from SetUp, which leaves cluster_ empty and tells TearDown there is no
  // cluster to stop.
  void SetUp() override {
    const char* pg = std::getenv("QUILLARO_TEST_PG");
    if (!pg || !*pg) {
      const char* req = std::getenv("QUILLARO_REQUIRE_PG");
      if (req && std::string(req) == "1") FAIL() << "QUILLARO_REQUIRE_PG=1 but QUILLARO_TEST_PG is not set";
      GTEST_SKIP() << kPgSkip;
    }
    cluster_ = dir_.path() / "pg";
    std::string cmd = "bash " QUILLARO_SOURCE_DIR "/server/pg_cluster.sh start " + cluster_.string();
    FILE* p = popen(cmd.c_str(), "r");
    char buf[512] = {};
    if (!fgets(buf, sizeof buf, p)) buf[0] = 0;
    ASSERT_EQ(pclose(p), 0) << cmd;
    db_ = buf;
    // fgets keeps the newline, which must not reach the --db argument. If the text is nothing but
    // newlines, npos + 1 wraps to 0 and the whole string is erased.
    db_.erase(db_.find_last_not_of("\n") + 1);
  }
  // The order matters: stopped processes cannot act on a request to shut down, so they are woken
  // first, and the server goes before the database it uses. This also runs after a failed ASSERT
  // in the middle of a freeze.
  void TearDown() override {
    resume();
    server_.reset();
    if (!cluster_.empty())
      std::system(("bash " QUILLARO_SOURCE_DIR "/server/pg_cluster.sh stop " + cluster_.string()).c_str());
  }
  // SIGSTOP cannot be caught, and it leaves sockets open, so the server meets silence and not a
  // closed connection. The ids are kept so that resume() wakes exactly these processes.
  void freeze() {
    frozen_ = cluster_processes(cluster_ / "data");
    for (pid_t p : frozen_) kill(p, SIGSTOP);
  }
  void resume() {
    for (pid_t p : frozen_) kill(p, SIGCONT);
    frozen_.clear();
  }
  Reply get(const std::string& target) { return http_get(server_->port(), target); }

  TempDir dir_;
  fs::path cluster_;
  std::string db_;
  std::vector<pid_t> frozen_;
  std::unique_ptr<ServerProcess> server_;
};

TEST_F(StoppedDatabaseTest, RequestsGet503AtTheDeadlineTheListComesFromMemoryAndSigtermStillExits) {
  server_ = std::make_unique<ServerProcess>(
      std::vector<std::string>{"--listen", "127.0.0.1:0", "--db", db_, "--db-timeout", "1", "--threads", "2"},
      dir_.path() / "server.log");
  // Stored before the freeze, this is the one row the list must still show while the database is
  // silent.
  ASSERT_EQ(get(score_target("1", 20, "Ann")).status, 200);
  freeze();
  // Several at once: none may wait on another past its own deadline.
  std::vector<std::thread> clients;
  // Sized up front, so each thread writes an element of its own without a lock; the joins come
  // before the first read.
  std::vector<int> status(6, 0);
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < 6; ++i)
    clients.emplace_back([&, i] { status[i] = http_get(server_->port(), score_target(std::to_string(10 + i), 5, "Ben")).status; });
  for (auto& c : clients) c.join();
  auto waited = std::chrono::steady_clock::now() - t0;
  for (int s : status) EXPECT_EQ(s, 503);
  EXPECT_LT(waited, std::chrono::seconds(5)) << "answered at the deadline, not when the database wakes";
  EXPECT_EQ(get(puzzle_target("1", "a", "b", "c", "d")).status, 503);

  auto list = get(top_target(11));
  EXPECT_EQ(list.status, 200);
  EXPECT_EQ(list.body, "id,score,name|1,20,Ann");
  ASSERT_TRUE(list.header("Age").has_value()) << "the list says how old it is";
  // The six clients have waited out a one-second deadline since the row was stored, so the age is
  // at least 1.
  EXPECT_GE(std::stoi(*list.header("Age")), 1);

  resume();
  int st = 0;
  // Up to 100 tries, 100 ms apart. Repeating the same score is harmless: the list below still
  // shows Cat once.
  for (int i = 0; i < 100 && st != 200; ++i) {
    st = get(score_target("2", 30, "Cat")).status;
    if (st != 200) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(st, 200) << "the server reconnects once the database answers again";
  EXPECT_EQ(get(top_target(11)).body, "id,score,name|2,30,Cat|1,20,Ann");
  // Starts out holding a value so that the loop runs at least once; it ends at the first reply
  // without an Age header.
  std::optional<std::string> age = "";
  for (int i = 0; i < 50 && age; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    age = get(top_target(11)).header("Age");
  }
  EXPECT_FALSE(age) << "fresh again";

  // Stopped again, SIGTERM still ends the server within the drain, answering what is in flight.
  freeze();
  std::atomic<int> late{0};
  std::thread client([&] {
    // An exception leaving a thread's function would end the whole test program, so it becomes -1,
    // which differs from both 503 and the initial 0.
    try {
      late = get(score_target("3", 5, "Late")).status;
    } catch (const std::exception&) {
      late = -1;
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // not synchronisation: any moment will do
  auto signalled = std::chrono::steady_clock::now();
  // The database is still stopped here, so the exit cannot depend on its answering; TearDown wakes
  // it.
  EXPECT_EQ(server_->stop(), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - signalled, std::chrono::seconds(6)) << "the drain's five seconds and one";
  client.join();
  EXPECT_EQ(late, 503) << "the request in flight is answered, and not with a 200";
}

}  // namespace
}  // namespace q::test
