// The token buckets behind the score limits: a limit holds for its key, and the keys seen
// once drop out of the table when their buckets are full again, a few at each take.
#include <gtest/gtest.h>

#include <string>

#include "server/rate_limit.h"

namespace q::server {
namespace {

TEST(RateLimiter, ALimitHoldsAndIdleKeysLeaveTheTable) {
  RateLimiter limit(2);  // two a minute
  EXPECT_TRUE(limit.take("hot", 0));
  EXPECT_TRUE(limit.take("hot", 0));
  EXPECT_FALSE(limit.take("hot", 500));
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(limit.take("once " + std::to_string(i), 1000));
  EXPECT_GE(limit.keys(), 1000u) << "a bucket taken from is not full";
  EXPECT_FALSE(limit.take("hot", 1000)) << "the sweep keeps what still limits";
  // A minute on, the others' buckets are full again: those the takes go past are dropped.
  EXPECT_TRUE(limit.take("hot", 61000));
  EXPECT_TRUE(limit.take("hot", 61000));
  for (int i = 0; i < 2000; ++i) EXPECT_FALSE(limit.take("hot", 61000));
  EXPECT_EQ(limit.keys(), 1u);
}

}  // namespace
}  // namespace q::server
