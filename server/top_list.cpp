#include "server/top_list.h"

#include <algorithm>

namespace q::server {
namespace {
bool ahead(const Ranked& a, const Ranked& b) {
  if (a.best != b.best) return a.best > b.best;
  if (a.reached != b.reached) return a.reached < b.reached;
  return a.fid < b.fid;
}
}  // namespace

TopList::TopList(std::size_t capacity, std::string header)
    : capacity_(capacity), header_(std::move(header)) {
  std::lock_guard lock(mu_);
  publish();
}

const std::shared_ptr<const TopList::Snapshot>& TopList::Reader::get() {
  auto v = list_.version_.load(std::memory_order_acquire);
  if (v != version_ || !snapshot_) {
    snapshot_ = list_.snapshot();
    version_ = v;
  }
  return snapshot_;
}

void TopList::apply(const std::vector<Ranked>& rows) {
  std::lock_guard lock(mu_);
  bool changed = false;
  for (const auto& r : rows) {
    changed |= merge(r);
    if (refreshing_) since_refresh_.push_back(r);
  }
  // Most bests during a flood land below the list's end: the readers' snapshot stays.
  if (changed) publish();
}

void TopList::refresh_started() {
  std::lock_guard lock(mu_);
  refreshing_ = true;
  since_refresh_.clear();
}

void TopList::replace(std::vector<Ranked> rows, std::int64_t now_ms) {
  std::lock_guard lock(mu_);
  rows_ = std::move(rows);
  std::sort(rows_.begin(), rows_.end(), ahead);
  if (rows_.size() > capacity_) rows_.resize(capacity_);
  // A commit here that the read began too early to see; one the read saw is merged again
  // to no effect.
  for (const auto& r : since_refresh_) merge(r);
  since_refresh_.clear();
  refreshing_ = false;
  synced_ms_ = now_ms;
  publish();
}

// A player's new standing as a commit left it. Their best never falls, so a standing with
// a lower best than the list has (this server's commit, read back after another server's
// better one) is the older one and changes nothing.
// Most commits change nothing here, and are found so without a search: a standing below a
// full list cannot enter it, nor can the player be in it with a worse one.
bool TopList::merge(const Ranked& r) {
  auto at = std::lower_bound(rows_.begin(), rows_.end(), r, ahead);
  if (at != rows_.end() && at->fid == r.fid && at->best == r.best && at->reached == r.reached) {
    if (at->name == r.name) return false;
    at->name = r.name;
    return true;
  }
  if (std::size_t(at - rows_.begin()) >= capacity_) return false;
  auto it = std::find_if(rows_.begin(), rows_.end(), [&](const Ranked& x) { return x.fid == r.fid; });
  if (it != rows_.end()) {
    if (it->best > r.best) return false;
    rows_.erase(it);
  }
  at = std::lower_bound(rows_.begin(), rows_.end(), r, ahead);
  rows_.insert(at, r);
  if (rows_.size() > capacity_) rows_.pop_back();
  return true;
}

void TopList::publish() {
  auto s = std::make_shared<Snapshot>();
  s->body = header_;
  s->ends.reserve(rows_.size() + 1);
  s->ends.push_back(s->body.size());
  for (const auto& r : rows_) {
    s->body += '|';
    s->body += r.fid;
    s->body += ',';
    s->body += std::to_string(r.best);
    s->body += ',';
    s->body += r.name;
    s->ends.push_back(s->body.size());
  }
  s->synced_ms = synced_ms_;
  std::atomic_store(&current_, std::shared_ptr<const Snapshot>(std::move(s)));
  version_.fetch_add(1, std::memory_order_release);
}

}  // namespace q::server
