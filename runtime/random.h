// The one random source of a run. Seedable, so that a seed and a script replay a run exactly;
// its mapping to ranges is our own so that results match on every standard library.
#pragma once
#include <cstdint>

namespace q {

class Random {
 public:
  explicit Random(std::uint64_t seed = 1) { this->seed(seed); }
  void seed(std::uint64_t s) {
    state_ = s + 0x9E3779B97F4A7C15ull;
    next();
  }
  // A whole number from 0 to n inclusive (0 when n < 1).
  int irandom(int n) {
    if (n < 1) return 0;
    return int((unsigned __int128)next() * (std::uint64_t(n) + 1) >> 64);
  }
  // A real in [0, n).
  double random(double n) { return double(next() >> 11) * 0x1.0p-53 * n; }

 private:
  // splitmix64: small, fast and good enough for shuffles and coin paths.
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::uint64_t state_ = 0;
};

}  // namespace q
