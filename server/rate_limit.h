// Token buckets keyed by text (a player id, a client address): `per_minute` tokens at most,
// refilled evenly over a minute. Thread-safe; the clock is passed in so tests can drive it.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace q::server {

class RateLimiter {
 public:
  explicit RateLimiter(int per_minute) : per_minute_(per_minute) {}
  // Takes one token for `key` at time `now_ms`; false when the bucket is empty.
  bool take(const std::string& key, std::int64_t now_ms);
  std::size_t keys() const;  // held now

 private:
  struct Bucket {
    double tokens;
    std::int64_t at_ms;
  };
  double refill(const Bucket& b, std::int64_t now_ms) const;

  int per_minute_;
  mutable std::mutex mu_;
  std::unordered_map<std::string, Bucket> buckets_;
  std::size_t sweep_at_ = 0;  // the next slot of the table to look at
};

}  // namespace q::server
