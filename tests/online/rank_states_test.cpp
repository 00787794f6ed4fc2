// The ranking list as a player sees it: rows drawn inside their bands, medals under legible
// digits, an empty list and a failed one said so (and retried on a tap), and the wheel.
#include <gtest/gtest.h>

#include "online/ranking.h"
#include "online_util.h"
#include "runtime/sprite.h"

namespace q {
namespace {
using test::Harness;

struct RankStates : ::testing::Test {
  RankStates() {
    h.platform().http.responder = [](const std::string&) { return std::optional<HttpReply>(); };
    h.launch_to("room1");
    test::enter(h, "room_rank");
  }
  std::vector<obj_rank2*> rows() { return h.game().all<obj_rank2>(); }
  con_rank& list() { return *h.game().find<con_rank>(); }
  void answer_all(int status, const std::string& body) {
    for (obj_rank2* r : rows()) h.platform().http.deliver(r->list, status, body);
    h.run_frames(2);
  }
  bool drawn(const std::string& text) {
    for (const DrawCall* c : h.platform().renderer.texts())
      if (c->text == text) return true;
    return false;
  }
  int top_list_requests() {
    int n = 0;
    for (const auto& url : h.platform().http.requested()) n += url.find("/end.php?") != std::string::npos;
    return n;
  }
  Harness h;
};

TEST_F(RankStates, EveryRowsCardHoldsItsTextsAvatarAndMedalWithinItsBand) {
  answer_all(200, test::top_list_body(11));
  const auto& calls = h.platform().renderer.last_frame();
  for (obj_rank2* r : rows()) {
    const double top = r->y + obj_rank2::kCardTop - h.game().view_top, bottom = r->y + obj_rank2::kCardBottom - h.game().view_top;
    EXPECT_GE(top, r->y - h.game().view_top);                  // within its own 60 px band
    EXPECT_LE(bottom, r->y + 60 - h.game().view_top);
    bool card = false;
    for (const DrawCall& c : calls) {
      if (c.kind == DrawCall::Kind::round_rect && c.y == top && c.y2 == bottom) card = true;
      // The avatar and the medal lie inside the card.
      if (c.kind == DrawCall::Kind::sprite && (c.sprite.sprite == r->spr || c.sprite.sprite == "spr_rank_disc") &&
          c.sprite.y >= r->y - h.game().view_top && c.sprite.y < r->y + 60 - h.game().view_top) {
        const Sprite* s = find_sprite(c.sprite.sprite);
        double h_img = c.sprite.height > 0 ? c.sprite.height : (s ? s->height : 0);
        double oy = c.sprite.height > 0 ? 0 : (s ? s->origin_y : 0);
        EXPECT_GE(c.sprite.y - oy, top) << c.sprite.sprite << " of row " << r->number;
        EXPECT_LE(c.sprite.y - oy + h_img, bottom) << c.sprite.sprite << " of row " << r->number;
      }
    }
    EXPECT_TRUE(card) << "row " << r->number;
  }
}

TEST_F(RankStates, AnAnswerWithNoPiecesShowsTheEmptyListInTheGamesLanguage) {
  answer_all(200, "");
  EXPECT_EQ(list().state(), ListState::empty);
  EXPECT_TRUE(drawn("No rankings yet"));
  EXPECT_FALSE(drawn("1"));  // the rows give way to the one card
  h.game().globals().land = "th";
  h.run_frames(1);
  EXPECT_TRUE(drawn("ยังไม่มีอันดับ"));
  // A piece-0-only answer holds no player either.
  test::enter(h, "room_rank");
  answer_all(200, "header|");
  EXPECT_EQ(list().state(), ListState::empty);
}

TEST_F(RankStates, FailedRequestsShowTheFailedListAndATapOnItAsksAgain) {
  const int before = top_list_requests();
  auto r = rows();
  for (std::size_t i = 0; i + 1 < r.size(); ++i) h.platform().http.deliver(r[i]->list, -1, "");
  h.run_frames(2);
  EXPECT_EQ(list().state(), ListState::rows);  // one row still waits
  h.platform().http.deliver(r.back()->list, -1, "");
  h.run_frames(2);
  ASSERT_EQ(list().state(), ListState::failed);
  EXPECT_TRUE(drawn("Couldn't load — tap to retry"));
  // A tap beside the card does nothing; on it, every row asks again and waits.
  h.tap(600, 1000);
  EXPECT_EQ(top_list_requests(), before);
  Bounds card = list().state_card();
  h.tap((card.left + card.right) / 2 - h.game().view_left, (card.top + card.bottom) / 2 - h.game().view_top);
  EXPECT_EQ(top_list_requests(), before + 10);
  EXPECT_EQ(list().state(), ListState::rows);
  answer_all(200, test::top_list_body(11));
  EXPECT_TRUE(drawn("player 10"));
  EXPECT_EQ(list().state(), ListState::rows);
}

TEST_F(RankStates, NoAnswerAtAllFailsAfterTheTimeOutAndThenSaysSoInThai) {
  h.game().globals().land = "th";
  h.run_frames(60 * obj_rank2::kTimeoutSeconds - 10);
  EXPECT_EQ(list().state(), ListState::rows);
  h.run_frames(20);
  EXPECT_EQ(list().state(), ListState::failed);
  EXPECT_TRUE(drawn("โหลดอันดับไม่ได้ แตะเพื่อลองใหม่"));
  // A late answer still fills the list.
  answer_all(200, test::top_list_body(11));
  EXPECT_EQ(list().state(), ListState::rows);
  EXPECT_TRUE(drawn("player 1"));
}

TEST_F(RankStates, TheHomeListOfThreeHasTheSameStates) {
  test::enter(h, "room1");
  auto home = h.game().find<con_showrank2>();
  ASSERT_NE(home, nullptr);
  for (obj_rank2* r : rows()) h.platform().http.deliver(r->list, 200, "only a header");
  h.run_frames(2);
  EXPECT_EQ(home->state(), ListState::empty);
}

TEST_F(RankStates, TheWheelScrollsTheTallScreenWithinTheButtonsBounds) {
  h.game().wheel(60);
  h.run_frames(1);
  EXPECT_DOUBLE_EQ(h.game().view_top, 60);
  h.game().wheel(-200);
  h.run_frames(1);
  EXPECT_DOUBLE_EQ(h.game().view_top, 0);
  for (int i = 0; i < 20; ++i) h.game().wheel(60);  // summed within the frame
  h.run_frames(1);
  EXPECT_DOUBLE_EQ(h.game().view_top, 600);
  // Home is no taller than the display: the wheel leaves its view alone.
  test::enter(h, "room1");
  h.game().view_top = 0;
  h.game().wheel(120);
  h.run_frames(1);
  EXPECT_DOUBLE_EQ(h.game().view_top, 0);
}

}  // namespace
}  // namespace q
