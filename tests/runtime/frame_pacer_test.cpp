// The fixed game clock both front ends run: due frames at the frame rate, a clamp far behind.
#include "runtime/frame_pacer.h"

#include <gtest/gtest.h>

namespace q {
namespace {
constexpr std::uint64_t kSecond = 600000;  // ticks of a made-up counter, a whole number of 60ths

TEST(FramePacer, FramesFallDueSixtyTimesASecond) {
  FramePacer p(kSecond, 1000);
  EXPECT_TRUE(p.due(1000));
  int frames = 0;
  for (std::uint64_t now = 1000; now <= 1000 + kSecond; now += 100)  // a display refreshing often
    while (p.due(now)) {
      ++frames;
      p.frame_ran(60, now);
    }
  EXPECT_EQ(frames, 61);  // the first at the start, then one every 60th of a second
}

TEST(FramePacer, AFrameThatRanEarlyWaitsForItsTime) {
  FramePacer p(kSecond, 0);
  p.frame_ran(60, 2000);
  EXPECT_FALSE(p.due(2000));
  EXPECT_EQ(p.wait(2000), kSecond / 60 - 2000);
  EXPECT_EQ(p.wait(kSecond / 60), 0u);
  p.frame_ran(30, kSecond / 60);  // a screen at 30 a second
  EXPECT_EQ(p.wait(kSecond / 60), kSecond / 30);
}

TEST(FramePacer, ALittleBehindItCatchesUpAndFarBehindItStartsAgainFromNow) {
  FramePacer late(kSecond, 0);
  late.frame_ran(60, kSecond / 5);  // a fifth of a second late: the missed frames are due
  int caught_up = 0;
  while (late.due(kSecond / 5)) {
    ++caught_up;
    late.frame_ran(60, kSecond / 5);
  }
  EXPECT_EQ(caught_up, 12);  // due at 1/60 s ... 12/60 s
  FramePacer asleep(kSecond, 0);
  asleep.frame_ran(60, 10 * kSecond);  // the machine slept for ten seconds
  EXPECT_TRUE(asleep.due(10 * kSecond));
  asleep.frame_ran(60, 10 * kSecond);
  EXPECT_EQ(asleep.wait(10 * kSecond), kSecond / 60);  // one frame, not six hundred
}
}  // namespace
}  // namespace q
