// Group commit on its own, with a runner the test holds: what shares a transaction, when a
// writer is told, and what one bad write costs the others.
#include <gtest/gtest.h>

#include <future>
#include <map>

#include "server/group_commit.h"

namespace q::server {
namespace {

using namespace std::chrono_literals;

// A runner that records each batch's keys and, while closed, holds a batch until opened;
// then runs it as `inner` does (by default each write, and no transaction).
class HeldRunner {
 public:
  using Inner = std::function<void(GroupCommit::Batch&, GroupCommit::Rows&)>;
  explicit HeldRunner(Inner inner = {}) : inner_(std::move(inner)) {}
  void operator()(GroupCommit::Batch& batch, GroupCommit::Clock::time_point, GroupCommit::Rows& rows) {
    std::unique_lock lock(mu_);
    std::vector<std::string> keys;
    for (auto& w : batch) keys.push_back(w->key);
    batches_.push_back(keys);
    cv_.notify_all();
    cv_.wait(lock, [&] { return open_; });
    if (inner_) return inner_(batch, rows);
    for (auto& w : batch) w->work(rows);
  }
  void open() {
    std::lock_guard lock(mu_);
    open_ = true;
    cv_.notify_all();
  }
  void wait_for_batches(std::size_t n) {
    std::unique_lock lock(mu_);
    ASSERT_TRUE(cv_.wait_for(lock, 10s, [&] { return batches_.size() >= n; }));
  }
  std::vector<std::vector<std::string>> batches() {
    std::lock_guard lock(mu_);
    return batches_;
  }

 private:
  Inner inner_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool open_ = false;
  std::vector<std::vector<std::string>> batches_;
};

// A write that adds one row under its key, and a future for what it was told.
struct Told {
  std::promise<std::exception_ptr> told;
  std::future<std::exception_ptr> future = told.get_future();
};
void submit(GroupCommit& commits, const std::string& key, Told& t) {
  commits.submit(key,
                 [key](GroupCommit::Rows& rows) {
                   if (key == "bad") throw StorageError("refused");
                   rows.push_back({key, 1, 0, key});
                 },
                 [&t](std::exception_ptr e) { t.told.set_value(e); });
}

// `first` goes to the runner and is held there while `rest` arrive; then all are let go.
void submit_during(GroupCommit& commits, HeldRunner& runner, std::map<std::string, Told>& told, const char* first,
                   std::initializer_list<const char*> rest) {
  submit(commits, first, told[first]);
  runner.wait_for_batches(1);
  for (const char* k : rest) submit(commits, k, told[k]);
  runner.open();
}

TEST(GroupCommit, WritesArrivingDuringACommitShareTheNextAndTheListHearsFirst) {
  HeldRunner runner;
  std::mutex seen_mu;
  std::vector<std::string> seen;  // rows the list was told of
  GroupCommit commits([&](auto& b, auto d, auto& r) { runner(b, d, r); },
                      [&](const GroupCommit::Rows& rows) {
                        std::lock_guard lock(seen_mu);
                        for (auto& r : rows) seen.push_back(r.fid);
                      },
                      10s);
  std::map<std::string, Told> told;
  submit_during(commits, runner, told, "a", {"d", "b", "c"});
  for (auto& [key, t] : told) {
    ASSERT_EQ(t.future.wait_for(10s), std::future_status::ready) << key;
    EXPECT_EQ(t.future.get(), nullptr) << key;
    std::lock_guard lock(seen_mu);
    EXPECT_NE(std::find(seen.begin(), seen.end(), key), seen.end()) << key << " told before the list heard";
  }
  // The three that waited went in one batch.
  EXPECT_EQ(runner.batches(), (std::vector<std::vector<std::string>>{{"a"}, {"d", "b", "c"}}));
}

TEST(GroupCommit, WritersAreToldAtTheirDeadlineWhileABatchHangsAndAWaitingOneNeverRuns) {
  HeldRunner runner;
  GroupCommit commits([&](auto& b, auto d, auto& r) { runner(b, d, r); }, [](const GroupCommit::Rows&) {}, 100ms);
  Told started, waiting;
  submit(commits, "started", started);
  runner.wait_for_batches(1);
  submit(commits, "waiting", waiting);
  for (Told* t : {&started, &waiting}) {
    ASSERT_EQ(t->future.wait_for(10s), std::future_status::ready) << "not told while the batch hangs";
    auto e = t->future.get();
    ASSERT_NE(e, nullptr);
    EXPECT_THROW(std::rethrow_exception(e), StorageUnavailable);
  }
  runner.open();
  Told later;
  submit(commits, "later", later);
  ASSERT_EQ(later.future.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(later.future.get(), nullptr);
  EXPECT_EQ(runner.batches(), (std::vector<std::vector<std::string>>{{"started"}, {"later"}}));
}

TEST(GroupCommit, ABadWriteFailsAloneAndTheRestOfItsBatchCommits) {
  std::vector<std::string> log;  // what the transactions did, on the committing thread
  Transaction tx{[&] { log.push_back("begin"); }, [&] { log.push_back("commit"); },
                 [&] { log.push_back("rollback"); }};
  HeldRunner runner([&](GroupCommit::Batch& b, GroupCommit::Rows& rows) { run_batch(b, tx, rows); });
  GroupCommit::Rows committed;
  GroupCommit commits([&](auto& b, auto d, auto& r) { runner(b, d, r); },
                      [&](const GroupCommit::Rows& rows) { committed.insert(committed.end(), rows.begin(), rows.end()); },
                      10s);
  std::map<std::string, Told> told;
  submit_during(commits, runner, told, "first", {"ok1", "bad", "ok2"});
  for (auto& [key, t] : told) ASSERT_EQ(t.future.wait_for(10s), std::future_status::ready) << key;
  for (const char* k : {"first", "ok1", "ok2"}) EXPECT_EQ(told[k].future.get(), nullptr) << k;
  auto e = told["bad"].future.get();
  ASSERT_NE(e, nullptr);
  EXPECT_THROW(std::rethrow_exception(e), StorageError);
  // The batch of three is undone whole, then each write goes alone.
  EXPECT_EQ(log, (std::vector<std::string>{"begin", "commit", "begin", "rollback", "begin", "rollback",
                                           "begin", "commit", "begin", "commit"}));
  std::vector<std::string> fids;
  for (auto& r : committed) fids.push_back(r.fid);
  EXPECT_EQ(fids, (std::vector<std::string>{"first", "ok1", "ok2"}));
}

}  // namespace
}  // namespace q::server
