// The scripted HTTP client keeps a request's useful bytes of a body as the real clients do,
// whether the body comes from the responder or is delivered later.
#include <gtest/gtest.h>

#include "platform/headless/headless.h"

namespace q {
namespace {

TEST(HeadlessHttp, ARequestKeepsItsUsefulBytesOfALongerBodyAndKnowsItWasCut) {
  struct Case {
    std::size_t useful, size;
    bool cut;
  } cases[] = {{10, 9, false}, {10, 10, false}, {10, 11, true}, {10, std::size_t(1) << 20, true},
               {Http::kWholeBody, std::size_t(1) << 20, false}};
  for (bool later : {false, true}) {
    for (const Case& c : cases) {
      EventLog log;
      HeadlessHttp http(log);
      const std::string body(c.size, 'x');
      http.responder = [&](const std::string&) { return later ? std::nullopt : std::optional(HttpReply{0, 200, "", body}); };
      const int id = http.get("http://h.example/list", c.useful);
      if (later) http.deliver(id, 200, body);
      auto replies = http.poll();
      ASSERT_EQ(replies.size(), 1u);
      EXPECT_EQ(replies[0].cut, c.cut) << c.size << (later ? " delivered" : " answered");
      EXPECT_EQ(replies[0].body.size(), std::min(c.size, c.useful)) << c.size << (later ? " delivered" : " answered");
    }
  }
}

}  // namespace
}  // namespace q
