// Group commit for both databases: writes that arrive while a transaction is going to disk
// wait, then go into the next one together, so one sync serves them all. One thread of its
// own runs the batches; a write is handed over without a thread waiting on it, and told once:
// after the transaction holding it committed, or with an error, or at its deadline (never
// having been told it was stored).
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/storage.h"

namespace q::server {

class GroupCommit {
 public:
  using Clock = std::chrono::steady_clock;
  using Work = std::function<void(std::vector<Ranked>&)>;
  // Called once, on one of the group commit's threads: a null error means committed.
  using Done = std::function<void(std::exception_ptr)>;
  // One write: `key` orders the writes of a batch (rows are locked in one order, so two
  // servers' batches never deadlock); `work` adds the players whose standing it changed.
  struct Write {
    std::string key;
    Work work;
    Done done;
    Clock::time_point deadline;
    std::exception_ptr error;
    bool started = false;
    std::atomic<bool> told{false};
  };
  using Batch = std::vector<std::shared_ptr<Write>>;
  using Rows = std::vector<Ranked>;
  // Runs a batch in a transaction, sets each write's error and adds the rows committed.
  using Runner = std::function<void(Batch&, Clock::time_point deadline, Rows& committed)>;
  // Told what a batch committed before any of its writers is, while the next batch runs.
  using Committed = std::function<void(const Rows&)>;

  GroupCommit(Runner runner, Committed committed, std::chrono::milliseconds timeout, std::size_t max_batch = 256);
  // Writes not yet told are told StorageUnavailable.
  ~GroupCommit();
  GroupCommit(const GroupCommit&) = delete;
  GroupCommit& operator=(const GroupCommit&) = delete;

  void submit(std::string key, Work work, Done done);
  // A score's write: `work` returns the outcome `done` is told along with any error.
  void submit_score(std::string key, std::function<Outcome(Rows&)> work, Storage::Submitted done);
  // The same, waiting: throws the write's error, or StorageUnavailable past the deadline.
  void write(std::string key, Work work);

 private:
  // Sleeps until `ready` or the end, marking `idle` so that only a sleeper is notified.
  template <class Ready>
  void sleep_until(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, bool& idle, Ready ready) {
    while (!ready() && !stopping_) {
      idle = true;
      cv.wait(lock);
    }
    idle = false;
  }
  void commit_loop();
  void tell_loop();   // passes a batch's news on while the next batch runs
  void watch_loop();  // tells writes past their deadline, even while a batch hangs
  void report(Batch& batch, const Rows& rows);  // the list first, then each writer
  static void tell(Write& w, std::exception_ptr error);

  Runner runner_;
  Committed committed_;
  std::chrono::milliseconds timeout_;
  std::size_t max_batch_;
  std::mutex mu_;
  std::condition_variable work_cv_, tell_cv_, watch_cv_;
  std::deque<std::shared_ptr<Write>> queue_;    // not yet started
  std::deque<std::pair<Batch, Rows>> ran_;      // run, not yet told
  std::deque<std::shared_ptr<Write>> waiting_;  // not yet told, oldest (first deadline) first
  bool committer_idle_ = false, teller_idle_ = false, watcher_idle_ = false, stopping_ = false;
  std::thread committer_, teller_, watcher_;
};

// The common runner: the batch in one transaction; if that fails for a reason other than
// the deadline, each write again in a transaction of its own, so one bad write takes no
// other with it. `begin`, `commit` and `rollback` act on the connection the writes use.
struct Transaction {
  std::function<void()> begin, commit, rollback;
};
void run_batch(GroupCommit::Batch& batch, const Transaction& tx, GroupCommit::Rows& committed);

}  // namespace q::server
