#include "server/group_commit.h"

#include <algorithm>

namespace q::server {

void GroupCommit::write(std::string key, std::function<void(std::vector<Ranked>&)> work) {
  auto me = std::make_shared<Write>();
  me->key = std::move(key);
  me->work = std::move(work);
  auto deadline = Clock::now() + timeout_;
  std::unique_lock lk(mu_);
  queue_.push_back(me);
  while (!me->done) {
    if (leading_) {
      if (me->cv.wait_until(lk, deadline) == std::cv_status::timeout && !me->done) {
        // Not yet started: it never will be. Started: its commit may still land, but
        // nobody is told it did.
        if (!me->started) queue_.erase(std::find(queue_.begin(), queue_.end(), me));
        // It may have been the one called to lead: pass that on.
        if (!leading_ && !queue_.empty()) queue_.front()->cv.notify_one();
        throw StorageUnavailable("database timeout");
      }
      continue;
    }
    leading_ = true;
    Batch batch;
    std::size_t n = std::min(queue_.size(), max_batch_);
    batch.assign(queue_.begin(), queue_.begin() + long(n));
    queue_.erase(queue_.begin(), queue_.begin() + long(n));
    for (auto& w : batch) w->started = true;
    lk.unlock();
    Rows rows;
    try {
      runner_(batch, Clock::now() + timeout_, rows);
    } catch (...) {
      for (auto& w : batch)
        if (!w->error) w->error = std::current_exception();
    }
    // The next batch may go to the database while this one's news is passed on: the first
    // writer waiting leads it.
    lk.lock();
    leading_ = false;
    if (!queue_.empty()) queue_.front()->cv.notify_one();
    lk.unlock();
    if (!rows.empty()) committed_(rows);
    lk.lock();
    for (auto& w : batch) {
      w->done = true;
      w->cv.notify_one();
    }
  }
  lk.unlock();
  if (me->error) std::rethrow_exception(me->error);
}

void run_batch(GroupCommit::Batch& batch, const Transaction& tx, GroupCommit::Rows& committed) {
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
    committed.insert(committed.end(), rows.begin(), rows.end());
    return;
  } catch (const StorageUnavailable&) {
    abandon();
    throw;
  } catch (const std::exception&) {
    abandon();
    if (batch.size() == 1) throw;
  }
  for (auto& w : batch) {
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
