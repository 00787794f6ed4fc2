/*
 * Takes writes from callers' threads and runs them in batches on a committer thread, so that many
 * can share one transaction. A submitted write enters two lists: queue_, from which the committer
 * forms batches, and waiting_, from which the watcher times writes out. A finished batch is
 * reported by the committer when nothing else is pending, otherwise by the teller through ran_.
 * mu_ guards the lists and flags but is released while batches run and callbacks are called.
 * Whichever thread first sets a write's told flag calls its done.
 */
#include "server/group_commit.h"

#include <algorithm>
#include <utility>

namespace q::server {

GroupCommit::GroupCommit(Runner runner, Committed committed, std::chrono::milliseconds timeout,
                         std::size_t max_batch)
    : runner_(std::move(runner)),
      committed_(std::move(committed)),
      timeout_(timeout),
      max_batch_(max_batch),
      committer_([this] { commit_loop(); }),
      teller_([this] { tell_loop(); }),
      watcher_([this] { watch_loop(); }) {}

GroupCommit::~GroupCommit() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  work_cv_.notify_all();
  tell_cv_.notify_all();
  watch_cv_.notify_all();
  committer_.join();
  teller_.join();
  watcher_.join();
  // The teller may have ended before the committer queued its last batch; report it first, so its
  // writes get their true result instead of the error below.
  for (auto& [batch, rows] : ran_) report(batch, rows);
  auto gone = std::make_exception_ptr(StorageUnavailable("database closed"));
  for (auto& w : waiting_) tell(*w, gone);
}

// What `done` holds (a caller's connection, say) goes with the call, not with the write.
void GroupCommit::tell(Write& w, std::exception_ptr error) {
  // Reporting and timing out can race; the exchange lets one caller through, so a commit after the
  // timeout tells nothing more.
  if (w.told.exchange(true)) return;
  Done done = std::move(w.done);
  done(std::move(error));
}

void GroupCommit::submit(std::string key, Work work, Done done) {
  auto w = std::make_shared<Write>();
  w->key = std::move(key);
  w->work = std::move(work);
  w->done = std::move(done);
  w->deadline = Clock::now() + timeout_;
  std::unique_lock lock(mu_);
  if (stopping_) {
    // Unlocked first, as a done that submits again would lock mu_ twice.
    lock.unlock();
    return tell(*w, std::make_exception_ptr(StorageUnavailable("database closed")));
  }
  // Writes are told roughly in the order they came, so this keeps the list short.
  while (!waiting_.empty() && waiting_.front()->told) waiting_.pop_front();
  queue_.push_back(w);
  waiting_.push_back(std::move(w));
  // Clearing the flag under the lock makes only the first submit notify a sleeper; those after it
  // find it false.
  bool wake_committer = std::exchange(committer_idle_, false);
  bool wake_watcher = std::exchange(watcher_idle_, false);
  lock.unlock();
  if (wake_committer) work_cv_.notify_one();
  if (wake_watcher) watch_cv_.notify_one();
}

void GroupCommit::submit_score(std::string key, std::function<Outcome(Rows&)> work, Storage::Submitted done) {
  // Keeps kAccepted when work never ran, so the outcome counts only with a null error.
  auto out = std::make_shared<Outcome>(Outcome::kAccepted);
  submit(std::move(key), [out, work = std::move(work)](Rows& rows) { *out = work(rows); },
         [out, done = std::move(done)](std::exception_ptr e) { done(*out, std::move(e)); });
}

void GroupCommit::write(std::string key, Work work) {
  struct Wait {
    std::mutex mu;
    std::condition_variable cv;
    bool done = false;
    std::exception_ptr error;
  };
  // Shared, so the callback can still unlock the mutex after the woken caller has returned.
  auto wait = std::make_shared<Wait>();
  submit(std::move(key), std::move(work), [wait](std::exception_ptr e) {
    std::lock_guard lock(wait->mu);
    wait->done = true;
    wait->error = std::move(e);
    wait->cv.notify_one();
  });
  std::unique_lock lock(wait->mu);
  wait->cv.wait(lock, [&] { return wait->done; });
  if (wait->error) std::rethrow_exception(wait->error);
}

// Whatever arrived while the last batch went to disk is the next batch.
void GroupCommit::commit_loop() {
  std::unique_lock lock(mu_);
  for (;;) {
    sleep_until(lock, work_cv_, committer_idle_, [&] { return !queue_.empty(); });
    // Writes still queued and untold are also in waiting_, where the destructor tells them.
    if (stopping_) return;
    Batch batch;
    batch.reserve(std::min(queue_.size(), max_batch_));
    while (!queue_.empty() && batch.size() < max_batch_) {
      auto w = std::move(queue_.front());
      queue_.pop_front();
      // Told already: its deadline passed before it could start, so it never will.
      if (!w->told) batch.push_back(std::move(w));
    }
    if (batch.empty()) continue;
    lock.unlock();
    Rows rows;
    try {
      runner_(batch, Clock::now() + timeout_, rows);
    } catch (...) {
      for (auto& w : batch)
        if (!w->error) w->error = std::current_exception();
    }
    lock.lock();
    // With nothing waiting to run, and nothing before it to tell, the batch is told from here
    // at once rather than after a hand-over.
    if (queue_.empty() && ran_.empty() && teller_idle_) {
      lock.unlock();
      report(batch, rows);
      lock.lock();
      continue;
    }
    ran_.emplace_back(std::move(batch), std::move(rows));
    if (std::exchange(teller_idle_, false)) tell_cv_.notify_one();
  }
}

void GroupCommit::report(Batch& batch, const Rows& rows) {
  if (!rows.empty()) committed_(rows);
  for (auto& w : batch) tell(*w, w->error);
}

void GroupCommit::tell_loop() {
  std::unique_lock lock(mu_);
  for (;;) {
    sleep_until(lock, tell_cv_, teller_idle_, [&] { return !ran_.empty(); });
    if (ran_.empty()) return;
    auto [batch, rows] = std::move(ran_.front());
    ran_.pop_front();
    lock.unlock();
    report(batch, rows);
    lock.lock();
  }
}

// Sleeps until the oldest write's deadline; a write started by then may still commit, but
// nobody is told it did.
void GroupCommit::watch_loop() {
  std::unique_lock lock(mu_);
  while (!stopping_) {
    while (!waiting_.empty() && waiting_.front()->told) waiting_.pop_front();
    if (waiting_.empty()) {
      sleep_until(lock, watch_cv_, watcher_idle_, [&] { return !waiting_.empty(); });
      continue;
    }
    auto oldest = waiting_.front();
    if (Clock::now() < oldest->deadline) {
      // A wake before the deadline goes round the loop, which checks stopping_ and the list again.
      watch_cv_.wait_until(lock, oldest->deadline);
      continue;
    }
    waiting_.pop_front();
    lock.unlock();
    tell(*oldest, std::make_exception_ptr(StorageUnavailable("database timeout")));
    lock.lock();
  }
}

void run_batch(GroupCommit::Batch& batch, const Transaction& tx, GroupCommit::Rows& committed) {
  // Stable, so writes with equal keys keep their queue order: b1, a1, b2 run as a1, b1, b2.
  std::stable_sort(batch.begin(), batch.end(),
                   [](const auto& a, const auto& b) { return a->key < b->key; });
  auto abandon = [&] {
    try {
      tx.rollback();
    } catch (const StorageError&) {
      // the first error is the one worth reporting
    }
  };
  std::vector<Ranked> rows;
  try {
    tx.begin();
    for (auto& w : batch) w->work(rows);
    tx.commit();
    // Copied only after the commit, so rows of a rolled-back transaction are never announced.
    committed.insert(committed.end(), rows.begin(), rows.end());
    return;
  } catch (const StorageUnavailable&) {
    abandon();
    throw;
  } catch (const std::exception&) {
    abandon();
    if (batch.size() == 1) throw;
  }
  // A work may run a second time here, so it must have no lasting effect outside the transaction.
  // If the second of three throws, the first and third can still commit and only the second keeps
  // its error.
  for (auto& w : batch) {
    // Drops the previous write's rows, which were copied if it committed.
    rows.clear();
    try {
      tx.begin();
      w->work(rows);
      tx.commit();
      committed.insert(committed.end(), rows.begin(), rows.end());
    } catch (const StorageUnavailable&) {
      abandon();
      throw;
    } catch (const std::exception&) {
      w->error = std::current_exception();
      abandon();
    }
  }
}

}  // namespace q::server
