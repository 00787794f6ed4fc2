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
  };
  using Batch = std::vector<std::shared_ptr<Write>>;
  // Runs a batch in a transaction and sets each write's error; called by one thread at a time.
  using Runner = std::function<void(Batch&, Clock::time_point deadline)>;

  GroupCommit(Runner runner, std::chrono::milliseconds timeout, std::size_t max_batch = 256)
      : runner_(std::move(runner)), timeout_(timeout), max_batch_(max_batch) {}

  // Throws the write's error, or StorageUnavailable past the deadline.
  void write(std::string key, std::function<void(std::vector<Ranked>&)> work);

 private:
  Runner runner_;
  std::chrono::milliseconds timeout_;
  std::size_t max_batch_;
  std::mutex mu_;
  std::condition_variable cv_;
  Batch queue_;
  bool leading_ = false;
};

// The common runner: the batch in one transaction; if that fails for a reason other than
// the deadline, each write again in a transaction of its own, so one bad write takes no
// other with it. `begin`, `commit` and `rollback` act on the connection the writes use.
struct Transaction {
  std::function<void()> begin, commit, rollback;
};
void run_batch(GroupCommit::Batch& batch, const Transaction& tx,
               const std::function<void(const std::vector<Ranked>&)>& committed);

}  // namespace q::server
