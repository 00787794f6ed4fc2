// The game's fixed clock: frames fall due at the screen's frame rate (60 a second) on any
// monotonic counter. Far behind (a dragged window, a machine asleep, a hidden page) it starts
// again from now rather than racing through the frames missed.
#pragma once
#include <algorithm>
#include <cstdint>
#include <optional>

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
  // The next frame is due at once, and the rest follow from now.
  void restart(std::uint64_t now) { next_ = now; }

 private:
  std::uint64_t freq_;
  std::uint64_t next_;
};

// The same clock with rest: once the game has been idle (Game::idle) and its frames have drawn
// alike for a few frames running, nothing can change until an event arrives, so no frame falls
// due until one does (an input, a window event); the frames then run from that moment, the
// first at once, as though the game had never stopped.
class FrameClock {
 public:
  static constexpr int kQuietFrames = 6;  // a tenth of a second at 60 a second

  FrameClock(std::uint64_t ticks_per_second, std::uint64_t now) : pacer_(ticks_per_second, now) {}

  bool due(std::uint64_t now) const { return !asleep() && pacer_.due(now); }
  // A frame has run; `quiet` when it drew what the frame before it drew and left the game idle.
  void frame_ran(int frames_a_second, std::uint64_t now, bool quiet) {
    pacer_.frame_ran(frames_a_second, now);
    quiet_ = quiet ? quiet_ + 1 : 0;
  }
  // An event has arrived at `now`.
  void event(std::uint64_t now) {
    if (asleep()) pacer_.restart(now);
    quiet_ = 0;
  }
  bool asleep() const { return quiet_ >= kQuietFrames; }
  // Ticks from `now` until the next frame is due; none while asleep: wait for an event.
  std::optional<std::uint64_t> wait(std::uint64_t now) const {
    if (asleep()) return std::nullopt;
    return pacer_.wait(now);
  }

 private:
  FramePacer pacer_;
  int quiet_ = 0;
};

}  // namespace q
