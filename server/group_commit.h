// Group commit for both databases: writes that arrive while a transaction is going to disk
// wait, then go into the next one together, so one sync serves them all. Each caller returns
// only once the transaction holding its write is committed, or gives up at its deadline
// (never having been told it was stored).
#pragma once
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/storage.h"

namespace q::server {

class GroupCommit {
 public:
  using Clock = std::chrono::steady_clock;
  // One write: `key` orders the writes of a batch (rows are locked in one order, so two
  // servers' batches never deadlock); `work` adds the players whose standing it changed.
  struct Write {
    std::string key;
    std::function<void(std::vector<Ranked>&)> work;
    bool started = false, done = false;
    std::exception_ptr error;
    std::condition_variable cv;  // its writer waits here alone: for its commit, or its turn to lead
  };
  using Batch = std::vector<std::shared_ptr<Write>>;
  using Rows = std::vector<Ranked>;
  // Runs a batch in a transaction, sets each write's error and adds the rows committed;
  // called by one thread at a time.
  using Runner = std::function<void(Batch&, Clock::time_point deadline, Rows& committed)>;
  // Told what a batch committed before its writers return, while the next batch runs.
  using Committed = std::function<void(const Rows&)>;

  GroupCommit(Runner runner, Committed committed, std::chrono::milliseconds timeout, std::size_t max_batch = 256)
      : runner_(std::move(runner)), committed_(std::move(committed)), timeout_(timeout), max_batch_(max_batch) {}

  // Throws the write's error, or StorageUnavailable past the deadline.
  void write(std::string key, std::function<void(std::vector<Ranked>&)> work);

 private:
  Runner runner_;
  Committed committed_;
  std::chrono::milliseconds timeout_;
  std::size_t max_batch_;
  std::mutex mu_;
  Batch queue_;
  bool leading_ = false;
};

// The common runner: the batch in one transaction; if that fails for a reason other than
// the deadline, each write again in a transaction of its own, so one bad write takes no
// other with it. `begin`, `commit` and `rollback` act on the connection the writes use.
struct Transaction {
  std::function<void()> begin, commit, rollback;
};
void run_batch(GroupCommit::Batch& batch, const Transaction& tx, GroupCommit::Rows& committed);

}  // namespace q::server
