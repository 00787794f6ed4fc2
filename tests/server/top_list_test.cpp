// The top list kept in memory, as a reader on one thread sees it: every change that alters
// the list reaches the reader, and a commit that leaves it as it was keeps the reader's copy.
#include <gtest/gtest.h>

#include "server/top_list.h"

namespace q::server {
namespace {

Ranked player(const char* fid, int best, std::int64_t reached, const char* name) {
  Ranked r;
  r.fid = fid;
  r.best = best;
  r.reached = reached;
  r.name = name;
  return r;
}

TEST(TopListReader, FollowsEveryChangeAndKeepsItsCopyOtherwise) {
  TopList list(2, "h");
  TopList::Reader reader(list);
  EXPECT_EQ(reader.get()->body, "h");
  list.apply({player("1", 5, 10, "Ann"), player("2", 7, 11, "Ben")});
  auto seen = reader.get();
  EXPECT_EQ(seen->body, "h|2,7,Ben|1,5,Ann");
  EXPECT_EQ(seen->slice(0), "h");
  EXPECT_EQ(seen->slice(1), "h|2,7,Ben");
  EXPECT_EQ(seen->slice(999), "h|2,7,Ben|1,5,Ann");

  list.apply({player("3", 4, 12, "Cat")});  // below the end of a full list
  EXPECT_EQ(reader.get(), seen);
  list.apply({player("2", 7, 11, "Ben")});  // the standing it already has
  EXPECT_EQ(reader.get(), seen);

  list.apply({player("3", 9, 13, "Cat")});
  EXPECT_EQ(reader.get()->body, "h|3,9,Cat|2,7,Ben");
  list.apply({player("2", 7, 11, "Ben B")});  // renamed in place
  EXPECT_EQ(reader.get()->body, "h|3,9,Cat|2,7,Ben B");
  EXPECT_EQ(seen->body, "h|2,7,Ben|1,5,Ann") << "a snapshot handed out never changes";

  // The database's own list (here: 3 banned) replaces it.
  list.refresh_started();
  list.replace({player("2", 7, 11, "Ben B"), player("1", 5, 10, "Ann")}, 1000);
  EXPECT_EQ(reader.get()->body, "h|2,7,Ben B|1,5,Ann");
  EXPECT_EQ(reader.get()->synced_ms, 1000);
}

}  // namespace
}  // namespace q::server
