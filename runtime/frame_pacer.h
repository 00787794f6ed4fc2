// The game's fixed clock: frames fall due at the screen's frame rate (60 a second) on any
// monotonic counter. Far behind (a dragged window, a machine asleep, a hidden page) it starts
// again from now rather than racing through the frames missed.
#pragma once
#include <algorithm>
#include <cstdint>

namespace q {

class FramePacer {
 public:
  // `now` and every later time in ticks of a counter running `ticks_per_second`.
  FramePacer(std::uint64_t ticks_per_second, std::uint64_t now) : freq_(ticks_per_second), next_(now) {}

  // Whether a frame is due at `now`.
  bool due(std::uint64_t now) const { return next_ <= now; }
  // A frame has run; the next falls due one period of `frames_a_second` later.
  void frame_ran(int frames_a_second, std::uint64_t now) {
    next_ += freq_ / std::uint64_t(std::max(1, frames_a_second));
    if (now > next_ && now - next_ > freq_ / 4) next_ = now;  // more than a quarter second behind
  }
  // Ticks from `now` until the next frame is due; 0 when it is due.
  std::uint64_t wait(std::uint64_t now) const { return next_ > now ? next_ - now : 0; }

 private:
  std::uint64_t freq_;
  std::uint64_t next_;
};

}  // namespace q
