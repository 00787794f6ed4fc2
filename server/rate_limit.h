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

 private:
  struct Bucket {
    double tokens;
    std::int64_t at_ms;
  };
  double refill(const Bucket& b, std::int64_t now_ms) const;

  int per_minute_;
  std::mutex mu_;
  std::unordered_map<std::string, Bucket> buckets_;
  std::int64_t last_sweep_ms_ = 0;
};

}  // namespace q::server
