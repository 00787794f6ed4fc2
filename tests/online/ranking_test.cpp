// The ranking screen against a scripted score server: rows fill from the replies they get.
#include <gtest/gtest.h>

#include <algorithm>

#include "online/protocol.h"
#include "online/ranking.h"
#include "store/save_store.h"
#include "online_util.h"

namespace q {
namespace {
using test::Harness;

struct Ranking : ::testing::Test {
  // Every request stays open until a test answers it.
  Ranking() {
    h.platform().http.responder = [](const std::string&) { return std::optional<HttpReply>(); };
    h.launch_to("room1");
    before_rank = h.platform().http.requested().size();  // home asks for its top three
    test::enter(h, "room_rank");
  }
  std::size_t before_rank = 0;
  std::vector<obj_rank2*> rows() { return h.game().all<obj_rank2>(); }
  // Answers every open top-list request with the same body.
  void answer_all(int status, const std::string& body) {
    for (obj_rank2* r : rows()) h.platform().http.deliver(r->list, status, body);
    h.run_frames(1);
  }
  std::vector<std::string> avatar_loads() {
    std::vector<std::string> out;
    for (const auto& e : h.log().events())
      if (e.contains("image")) out.push_back(e["image"]);
    return out;
  }
  bool drawn(const std::string& text) {
    for (const DrawCall* c : h.platform().renderer.texts())
      if (c->text == text) return true;
    return false;
  }
  Harness h;
};

TEST_F(Ranking, TenRowsSixtyApartEachAskForElevenPieces) {
  auto r = rows();
  ASSERT_EQ(r.size(), 10u);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(r[i]->number, i + 1);
    EXPECT_EQ(r[i]->num, 3 * (i + 1));
    EXPECT_DOUBLE_EQ(r[i]->y - r[0]->y, 60.0 * i);
  }
  EXPECT_EQ(test::count_http(h, "http://scores.quillaro.example/app/facebookscore/end.php?sCode=qlrscor&f=tr&l=11",
                             before_rank),
            10);
  EXPECT_TRUE(drawn("10"));
  EXPECT_FALSE(h.platform().renderer.sprites("spr_avatar_default").empty());
}

// The rows' first requests leave beside the score submission and may be answered before
// it is stored; once both submission requests are answered, the rows ask once more.
TEST_F(Ranking, OnceTheScoreIsStoredTheRowsAskAgainAndShowTheNewList) {
  auto submission = [&](const char* path) {
    for (const HttpReply& r : h.platform().http.waiting())
      if (r.url.find(path) != std::string::npos) return r.id;
    return 0;
  };
  const int save = submission("/save.php"), name = submission("/name.php");
  ASSERT_NE(save, 0);
  ASSERT_NE(name, 0);
  answer_all(200, test::top_list_body(11));  // the list as it was before the score arrived
  h.log().drain();
  const std::size_t asked = h.platform().http.requested().size();
  h.platform().http.deliver(save, 200, "");
  h.run_frames(1);
  EXPECT_EQ(h.platform().http.requested().size(), asked) << "not until both are answered";
  h.platform().http.deliver(name, 200, "");
  h.run_frames(1);
  EXPECT_EQ(test::count_http(h, "http://scores.quillaro.example/app/facebookscore/end.php?sCode=qlrscor&f=tr&l=11", asked),
            10);

  // The new list has the player at rank 2: that row changes its avatar, the others keep theirs.
  std::string body = "id0,100,player 0|id1,100,player 1|me,99,ฉันเอง|";
  for (int i = 3; i < 11; ++i) body += "id" + std::to_string(i - 1) + "," + std::to_string(100 - i) + ",player " + std::to_string(i - 1) + "|";
  answer_all(200, body);
  EXPECT_EQ(rows()[1]->name_list.at(8), "ฉันเอง");
  EXPECT_EQ(avatar_loads().size(), 9u) << "row 1 keeps its image; rows 2 to 10 show someone else";
  h.run_frames(1);
  EXPECT_TRUE(drawn("ฉันเอง"));
  h.run_frames(120);
  EXPECT_EQ(test::count_http(h, "http://scores.quillaro.example/app/facebookscore/end.php?sCode=qlrscor&f=tr&l=11", asked),
            10) << "once only";
}

TEST_F(Ranking, ElevenPiecesFillEveryRowAndPieceZeroIsShownByNone) {
  h.log().drain();
  answer_all(200, test::top_list_body(11));
  for (obj_rank2* r : rows()) EXPECT_TRUE(r->showing()) << r->number;
  EXPECT_TRUE(drawn("player 1"));
  EXPECT_TRUE(drawn("player 10"));
  EXPECT_FALSE(drawn("player 0"));
  auto loads = avatar_loads();
  ASSERT_EQ(loads.size(), 10u);
  EXPECT_EQ(loads.front(), "http://scores.quillaro.example/app/facebookscore/avatar/id1.png");
  EXPECT_EQ(loads.back(), "http://scores.quillaro.example/app/facebookscore/avatar/id10.png");
  // From the request on, the row draws its own image or the look of its state, never the default.
  EXPECT_TRUE(h.platform().renderer.sprites("spr_avatar_default").empty());
  obj_rank2& first = *rows().front();
  h.platform().images.finish(first.spr, true);
  h.platform().images.finish(rows()[1]->spr, false);
  h.run_frames(1);
  auto own = h.platform().renderer.sprites(first.spr);
  ASSERT_EQ(own.size(), 1u);
  EXPECT_DOUBLE_EQ(own[0]->sprite.width, 50);
  EXPECT_DOUBLE_EQ(own[0]->sprite.height, 50);
  EXPECT_DOUBLE_EQ(own[0]->sprite.x, first.x + 50);
  EXPECT_EQ(h.platform().renderer.sprites("spr_avatar_failed").size(), 1u);
  EXPECT_TRUE(drawn("player 2")) << "a failed avatar keeps the name";
}

TEST_F(Ranking, FivePiecesFillRowsOneToFourOnly) {
  // The name column's placeholder bar (200 px wide) stands for "waiting for the server".
  auto waiting_bars = [&] {
    int n = 0;
    for (const DrawCall& c : h.platform().renderer.last_frame())
      n += c.kind == DrawCall::Kind::round_rect && c.x2 - c.x == 200;
    return n;
  };
  h.run_frames(1);
  EXPECT_EQ(waiting_bars(), 10);
  answer_all(200, test::top_list_body(5));
  for (obj_rank2* r : rows()) EXPECT_EQ(r->showing(), r->number <= 4) << r->number;
  EXPECT_EQ(avatar_loads().size(), 4u);
  EXPECT_EQ(waiting_bars(), 0);  // rows 5 to 10 are answered: plain, no longer waiting
}

TEST_F(Ranking, NoPiecesANegativeStatusOrAnotherRowsIdLeaveRowsWaiting) {
  auto r = rows();
  h.platform().http.deliver(r[0]->list, 200, "");
  h.platform().http.deliver(r[1]->list, -1, test::top_list_body(11));
  h.run_frames(1);
  EXPECT_FALSE(r[0]->showing());
  EXPECT_FALSE(r[1]->showing());
  EXPECT_TRUE(r[1]->name_list.empty());
  // Row 3's reply reaches row 4 as well, which ignores it.
  h.platform().http.deliver(r[2]->list, 200, test::top_list_body(11));
  h.run_frames(1);
  EXPECT_TRUE(r[2]->showing());
  EXPECT_FALSE(r[3]->showing());
  EXPECT_TRUE(avatar_loads().size() == 1u);
}

// The rows keep only the bytes eleven pieces can use: a piece that the cut crosses is shown by
// no row, never as the shorter name or score before the cut.
TEST_F(Ranking, ARowWhosePieceTheCutCrossesShowsNothing) {
  const std::size_t useful = top_list_useful_bytes(kListCount);
  // Pieces 0 to k-1 as the server writes them, then piece k with a name so long that its "|"
  // stands at `bar`, then more.
  auto long_piece = [&](int k, std::size_t bar) {
    std::string body = test::top_list_body(k) + "id" + std::to_string(k) + ",7,";
    body += std::string(bar - body.size(), 'n') + "|";
    return body + std::string(1000, ',');
  };
  std::string score_cut = test::top_list_body(3) + "id3,";
  score_cut += std::string(useful + 10 - score_cut.size(), '9') + ",name|";
  struct Case {
    const char* what;
    std::string body;
    int shown;               // rows 1 to `shown` show their pieces, the others nothing
    const char* last_drawn;  // a name then drawn, if any
  } cases[] = {
      {"a name across the cut", long_piece(5, useful + 40), 4, "player 4"},
      {"the last kept byte ends piece 10", long_piece(10, useful - 1), 10, "player 9"},
      {"the first dropped byte would end it", long_piece(10, useful), 9, "player 9"},
      {"a score across the cut", score_cut, 2, "player 2"},
      {"1 MiB of commas", std::string(std::size_t(1) << 20, ','), 0, nullptr},
      {"1 MiB of bars: eleven empty pieces", std::string(std::size_t(1) << 20, '|'), 10, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (obj_rank2* r : rows()) r->ask_again(h.game());
    answer_all(200, c.body);
    for (obj_rank2* r : rows()) {
      ASSERT_TRUE(r->answered()) << r->number;
      EXPECT_EQ(r->showing(), r->number <= c.shown) << r->number;
    }
    if (c.last_drawn) {
      EXPECT_TRUE(drawn(c.last_drawn));
    }
    if (c.shown == 10 && c.last_drawn) {  // piece 10 came whole: its name is all of it
      EXPECT_EQ(rows()[9]->name_list[32].size(), useful - 1 - (test::top_list_body(10) + "id10,7,").size());
    }
  }
}

TEST_F(Ranking, NamesAreClippedToTheirColumnAndKeptToOneLine) {
  answer_all(200, "|a,7,a#very#long#name that goes on and on past the score|");
  const DrawCall* name = test::text_drawn(h, "a#very#long#name that goes on and on past the score", kWhite);
  ASSERT_NE(name, nullptr);
  EXPECT_GT(name->style.clip_width, 0);
  EXPECT_LE(name->x + name->style.clip_width, rows()[0]->x + 460);
}

TEST_F(Ranking, TheViewScrollsInStepsOfTwentyToMinusTwentyAndSixHundredTwenty) {
  Object& up = test::the(h.game(), "obj_top");
  Object& down = test::the(h.game(), "obj_down");
  const double ux = up.x, uy = up.y, dx = down.x, dy = down.y;
  h.game().touch_down(ux, uy);
  for (int i = 0; i < 5; ++i) h.run_frames(1);
  EXPECT_DOUBLE_EQ(h.game().view_top, -20);
  EXPECT_DOUBLE_EQ(up.alpha, 0.5);
  h.release(ux, uy);
  EXPECT_DOUBLE_EQ(up.alpha, 1);
  h.game().view_top = 0;
  h.game().touch_down(dx, dy);
  int frames = 0;
  while (h.game().view_top < 620 && frames < 100) h.run_frames(1), ++frames;
  EXPECT_EQ(frames, 31);
  h.run_frames(10);
  EXPECT_DOUBLE_EQ(h.game().view_top, 620);
  h.release(dx, dy);
  EXPECT_DOUBLE_EQ(h.game().view_left, 0);
  EXPECT_DOUBLE_EQ(down.y, 620 + 880) << "the buttons keep their place on the display";
  EXPECT_DOUBLE_EQ(rows()[0]->y, 200) << "the rows stay where they were put";
}

TEST_F(Ranking, TheScoreGoesUpAsThePlayerLooksAtTheList) {
  h.game().globals().fac_id = "8812";
  h.game().globals().name = "ก ~~~";
  save_write(h.ini(), "lv", 57);
  h.log().drain();
  test::enter(h, "room_rank");
  const auto& asked = h.platform().http.requested();
  auto save = std::find(asked.begin(), asked.end(), "http://scores.quillaro.example/app/facebookscore/save.php?fid=8812");
  ASSERT_NE(save, asked.end());
  ASSERT_NE(save + 1, asked.end());
  EXPECT_EQ(*(save + 1),
            "http://scores.quillaro.example/app/facebookscore/name.php?fid=8812&sCode=qlrscor&sScore=NTc=&sUser=4LiBIH5+fg==");
}

TEST_F(Ranking, ARowDrawsGreyDiagonalsThenYellowRankThenAvatarThenWhiteTexts) {
  answer_all(200, test::top_list_body(11));
  obj_rank2& row = *rows()[9];  // rank 10 stands where the single digits do
  const double x = row.x, y = row.y;
  std::vector<std::string> order;
  for (const DrawCall& c : h.platform().renderer.last_frame()) {
    auto at = [&](double dx, double dy) { return c.x == x + dx && c.y == y + dy; };
    if (c.kind == DrawCall::Kind::text && c.style.font == "font_list" && c.style.halign == HAlign::left) {
      Color col = c.style.color;
      for (auto [dx, dy] : {std::pair{1, 1}, {1, -1}, {-1, 1}, {-1, -1}}) {
        if (col == Color{128, 128, 128, 255} && at(10 + dx, 20 + dy) && c.text == "10") order.push_back("grey rank");
        if (col == Color{128, 128, 128, 255} && at(120 + dx, 20 + dy) && c.text == "player 10") order.push_back("grey name");
        if (col == Color{128, 128, 128, 255} && at(460 + dx, 20 + dy) && c.text == "90") order.push_back("grey score");
      }
      if (col == Color{255, 255, 0, 255} && at(10, 20) && c.text == "10") order.push_back("yellow rank");
      if (col == kWhite && at(120, 20) && c.text == "player 10") order.push_back("white name");
      if (col == kWhite && at(460, 20) && c.text == "90") order.push_back("white score");
    }
    if (c.kind == DrawCall::Kind::sprite && c.sprite.x == x + 50 && c.sprite.y == y + 5 && c.sprite.width == 50 &&
        c.sprite.frame == 1)
      order.push_back("avatar");
  }
  std::vector<std::string> expected;
  for (int i = 0; i < 4; ++i) expected.insert(expected.end(), {"grey rank", "grey name", "grey score"});
  expected.insert(expected.end(), {"yellow rank", "avatar", "white name", "white score"});
  EXPECT_EQ(order, expected);
}

TEST(TopThree, ShowsTheSameFirstThreeAsTheFullList) {
  Catalog c = game_catalog();
  c.add_room({"test_top3", {{"con_showrank2", 8, 100}}, nullptr});
  Harness h(std::move(c));
  h.platform().http.responder = [](const std::string&) { return HttpReply{0, 200, "", test::top_list_body(11)}; };
  h.launch_to("room1");
  test::enter(h, "test_top3");
  h.run_frames(1);
  auto rows = h.game().all<obj_rank2>();
  ASSERT_EQ(rows.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(rows[i]->name_list[rows[i]->num + 2], "player " + std::to_string(i + 1));
}

}  // namespace
}  // namespace q
