// Which sound gives way when every channel plays, as every front end's sound decides it.
#include "platform/sound_synth.h"

#include <gtest/gtest.h>

namespace q {
namespace {

TEST(ChannelPriorities, ANewSoundTakesTheLowestChannelNotAboveItAndIsDroppedBelowThemAll) {
  ChannelPriorities c(3);
  c.started(0, 5);
  c.started(1, 2);
  c.started(2, 7);
  EXPECT_EQ(c.channel_for(9), 1);   // the lowest gives way
  EXPECT_EQ(c.channel_for(2), 1);   // an equal priority may take its place
  EXPECT_EQ(c.channel_for(1), -1);  // below every sound playing: dropped
  c.started(1, 8);
  EXPECT_EQ(c.channel_for(6), 0);
}
}  // namespace
}  // namespace q
