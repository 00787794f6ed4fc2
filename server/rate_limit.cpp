#include "server/rate_limit.h"

#include <algorithm>

namespace q::server {

double RateLimiter::refill(const Bucket& b, std::int64_t now_ms) const {
  double gained = double(std::max<std::int64_t>(0, now_ms - b.at_ms)) * per_minute_ / 60000.0;
  return std::min<double>(per_minute_, b.tokens + gained);
}

bool RateLimiter::take(const std::string& key, std::int64_t now_ms) {
  if (per_minute_ <= 0) return false;
  std::lock_guard lock(mu_);
  // A full bucket says nothing a fresh one would not, so full ones are dropped: the table
  // stays as small as the set of recently active keys. Two slots of the table a take, so no
  // take ever waits for a walk over all of it (the callers answer requests).
  for (int k = 0; k < 2 && !buckets_.empty(); ++k) {
    std::size_t slot = sweep_at_++ % buckets_.bucket_count();
    for (auto it = buckets_.begin(slot); it != buckets_.end(slot);) {
      if (refill(it->second, now_ms) < per_minute_) {
        ++it;
        continue;
      }
      auto full = it++;
      buckets_.erase(buckets_.find(full->first));
    }
  }
  auto [it, fresh] = buckets_.try_emplace(key, Bucket{double(per_minute_), now_ms});
  Bucket& b = it->second;
  b.tokens = refill(b, now_ms);
  b.at_ms = now_ms;
  if (b.tokens < 1.0) return false;
  b.tokens -= 1.0;
  return true;
}

std::size_t RateLimiter::keys() const {
  std::lock_guard lock(mu_);
  return buckets_.size();
}

}  // namespace q::server
