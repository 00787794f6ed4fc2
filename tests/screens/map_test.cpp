// The level map: its pages, its tiles open and locked by the Thai level, the highlight, and
// the moves from its buttons and tiles.
#include <gtest/gtest.h>

#include "screens/level_map.h"
#include "screens_util.h"
#include "store/save_store.h"

namespace q {
namespace {
using test::Harness;

struct Map : ::testing::Test {
  Map() { h.launch_to("room1"); }
  // Shows the given page of the map with the given store; two frames, so the highlight that the
  // first drawing places is drawn too.
  void show(int page, const std::string& ini) {
    test::save(h, ini);
    h.game().globals().page = page;
    test::enter(h, "room_map");
    h.run_frames(1);
  }
  std::vector<btn_map*> tiles() { return h.game().all<btn_map>(); }
  Harness h;
};

TEST_F(Map, PageButtonsStandOnlyWhereThereIsAPageToTurnTo) {
  for (int page = 0; page < obj_control_map::kPages; ++page) {
    SCOPED_TRACE(page);
    show(page, "[save]\nlv=0\n");
    auto next = h.game().all<btn_map_next>();
    auto prev = h.game().all<btn_map_prevoid>();
    ASSERT_EQ(next.size(), page < 9 ? 1u : 0u);
    ASSERT_EQ(prev.size(), page > 0 ? 1u : 0u);
    if (!next.empty()) {
      EXPECT_EQ(std::pair(next[0]->x, next[0]->y), std::pair(490.0, 32.0));
    }
    if (!prev.empty()) {
      EXPECT_EQ(std::pair(prev[0]->x, prev[0]->y), std::pair(20.0, 32.0));
    }
    EXPECT_NE(test::text_drawn(h, "หน้า " + std::to_string(page + 1) + " / 10", kWhite), nullptr);
  }
}

TEST_F(Map, TilesAreNumberedDownEachColumnAtTheGridPositions) {
  show(3, "[save]\nlv=0\n");
  auto t = tiles();
  ASSERT_EQ(t.size(), 20u);
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 5; ++r) {
      const btn_map* tile = t[5 * c + r];  // created column by column
      EXPECT_EQ(tile->num, 60 + 5 * c + r);
      EXPECT_EQ(tile->x, 80 + 155 * c);
      EXPECT_EQ(tile->y, 200 + 155 * r);
    }
}

struct Case {
  const char* save;
  int page;
  int open;       // how many tiles of the page are open: always its lowest numbers
  int highlight;  // the tile that carries ef_se, or -1
};

TEST_F(Map, OpenLockedAndHighlightedTilesFollowTheThaiLevel) {
  const Case cases[] = {
      {"[save]\nlv=0\nlv_en=300\n", 0, 1, 0},   {"[save]\nlv=0\nlv_en=300\n", 5, 0, -1},
      {"[save]\nlv=23\n", 0, 20, -1},           {"[save]\nlv=23\n", 1, 4, 23},
      {"[save]\nlv=23\n", 2, 0, -1},            {"[save]\nlv=200\n", 9, 20, -1},
      {"[save]\nlv=200\n", 0, 20, -1},          {"[save]\ngold=30\n", 0, 2, 1},  // no "lv": getlv gives 1
      {"[save]\ngold=30\n", 1, 0, -1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.save) + " page " + std::to_string(k.page));
    show(k.page, k.save);
    const int first = 20 * k.page;
    for (const btn_map* t : tiles()) EXPECT_EQ(t->frame(), t->num < first + k.open ? 0 : 1) << t->num;
    // Numbers are drawn on the open tiles only: four black diagonals and one white copy each.
    int white = 0, black = 0;
    for (const DrawCall* c : h.platform().renderer.texts())
      if (c->style.font == "font1") (c->style.color == kWhite ? white : black) += 1;
    EXPECT_EQ(white, k.open);
    EXPECT_EQ(black, 4 * k.open);
    auto se = h.game().all<ef_se>();
    ASSERT_EQ(se.size(), k.highlight < 0 ? 0u : 1u);
    EXPECT_EQ(h.game().globals().checksf, k.highlight < 0 ? 0 : 1);
    if (k.highlight >= 0) {
      const int i = k.highlight - first;
      EXPECT_EQ(se[0]->x, 80 + 155 * (i / 5));
      EXPECT_EQ(se[0]->y, 200 + 155 * (i % 5));
    }
  }
}

TEST_F(Map, AnOpenTileShowsItsNumberOutlinedAbove) {
  show(1, "[save]\nlv=23\n");
  const DrawCall* white = test::text_drawn(h, "23", kWhite);
  ASSERT_NE(white, nullptr);
  EXPECT_EQ(std::pair(white->x, white->y), std::pair(80.0, 665.0 - 35));
  EXPECT_EQ(white->style.halign, HAlign::center);
  EXPECT_EQ(white->style.valign, VAlign::middle);
  std::vector<std::pair<double, double>> shadows;
  for (const DrawCall* c : h.platform().renderer.texts())
    if (c->text == "23" && c->style.color == kBlack) shadows.emplace_back(c->x - 80, c->y - 630);
  EXPECT_EQ(shadows, (std::vector<std::pair<double, double>>{{1, 1}, {-1, 1}, {1, -1}, {-1, -1}}));
}

TEST_F(Map, TheHighlightStaysOnTheScreenInEveryColumnAndRow) {
  // Its rays reach the edge of its square image and turn: the whole square stays on screen.
  for (int lv : {0, 4, 15, 19}) {
    show(0, "[save]\nlv=" + std::to_string(lv) + "\n");
    ef_se* se = h.game().find<ef_se>();
    ASSERT_NE(se, nullptr) << lv;
    Bounds b = se->bounds();
    EXPECT_GE(b.left, 0) << lv;
    EXPECT_LE(b.right, h.game().room_width()) << lv;
    EXPECT_GE(b.top, 0) << lv;
  }
}

TEST_F(Map, TheHighlightTurnsBehindItsTileAndComesBackWithThePage) {
  show(0, "[save]\nlv=0\n");
  ef_se* se = h.game().find<ef_se>();
  ASSERT_NE(se, nullptr);
  const double a = se->angle;
  h.run_frames(10);
  EXPECT_EQ(se->angle, a - 20);  // clockwise, as angles count counter-clockwise
  // Drawn before (under) the tiles.
  const auto& calls = h.platform().renderer.last_frame();
  auto at = [&](const std::string& s) {
    for (std::size_t i = 0; i < calls.size(); ++i)
      if (calls[i].kind == DrawCall::Kind::sprite && calls[i].sprite.sprite == s) return i;
    return calls.size();
  };
  EXPECT_LT(at("spr_ef_se"), at("spr_btn_map"));
  h.tap(test::the(h.game(), "btn_map_next"));
  h.run_frames(1);
  EXPECT_EQ(h.game().all<ef_se>().size(), 0u);
  h.tap(test::the(h.game(), "btn_map_prevoid"));
  h.run_frames(1);
  EXPECT_EQ(h.game().all<ef_se>().size(), 1u);
  EXPECT_EQ(h.game().globals().checksf, 1);
}

TEST_F(Map, PageButtonsTurnThePageWithAClickAndLayItOutAnew) {
  show(4, "[save]\nlv=0\n");
  btn_map_next* next = h.game().find<btn_map_next>();
  h.log().drain();
  h.press(next->x + 60, next->y + 30);
  EXPECT_EQ(next->alpha, 0.8);
  h.release(next->x + 60, next->y + 30);
  EXPECT_EQ(h.game().globals().page, 5);
  EXPECT_EQ(tiles().front()->num, 100);
  EXPECT_EQ(test::sounds(h, "sound0"), 1);
  h.tap(*h.game().find<btn_map_prevoid>());
  h.tap(*h.game().find<btn_map_prevoid>());
  EXPECT_EQ(h.game().globals().page, 3);
  EXPECT_EQ(tiles().front()->num, 60);
  // Slid off before letting go: alpha back, no page turned.
  btn_map_prevoid* prev = h.game().find<btn_map_prevoid>();
  h.press(prev->x + 60, prev->y + 30);
  h.release(320, 1100);
  EXPECT_EQ(prev->alpha, 1);
  EXPECT_EQ(h.game().globals().page, 3);
}

TEST_F(Map, ALockedTileClicksAndShrinksButLeadsNowhere) {
  show(0, "[save]\nlv=0\n");
  btn_map* locked = tiles()[1];
  h.log().drain();
  h.press(locked->x, locked->y);
  EXPECT_EQ(locked->scale, 0.9);
  h.release(locked->x, locked->y);
  EXPECT_EQ(locked->scale, 1);
  EXPECT_EQ(test::sounds(h, "sound0"), 1);
  EXPECT_EQ(h.game().room(), "room_map");
  EXPECT_EQ(h.game().all<ef_se>().size(), 1u);
}

TEST_F(Map, AnOpenTileEntersTheGameWithTheLevelInPlayNotItsNumber) {
  struct Tap {
    const char* land;
    const char* save;
    int tile;
    const char* label;  // the level label of the board entered
  };
  const Tap taps[] = {
      {"en", "[save]\nlv=0\nlv_en=7\ngold=500\n", 0, "lv 7"},
      {"th", "[save]\nlv=10\nlv_en=2\ngold=500\n", 3, "lv 10"},
  };
  ASSERT_TRUE(game_catalog().knows("obj_control")) << "the game screen must build its board";
  for (const Tap& t : taps) {
    SCOPED_TRACE(t.save);
    h.game().globals().land = t.land;
    show(0, t.save);
    const double lv = getlv(h.ini()), lv_en = getlv_en(h.ini());
    h.log().drain();
    h.tap(*tiles()[t.tile]);
    EXPECT_EQ(h.game().room(), "room0");
    EXPECT_EQ(test::sounds(h, "sound0"), 1);
    // Nothing of the tile's number reaches the store or the language: room0 plays the saved level.
    EXPECT_EQ(getlv(h.ini()), lv);
    EXPECT_EQ(getlv_en(h.ini()), lv_en);
    EXPECT_EQ(h.game().globals().land, t.land);
    h.run_frames(1);
    EXPECT_NE(test::text_drawn(h, t.label, kWhite), nullptr);
  }
}

}  // namespace
}  // namespace q

namespace q {
namespace {

// A pressed tile is drawn at 0.9; the release must still count over the whole tile the player
// pressed, or a band inside its visible edge would show the press and do nothing.
TEST(MapTile, AReleaseCountsOverTheBoundsTheTileHadWhenPressed) {
  struct Case {
    double dx, dy;  // from the tile's position: press and release both here
    bool inside;    // within the unpressed tile
  } cases[] = {
      {60, 0, true}, {-62, 0, true}, {0, -62, true}, {0, 70, true}, {63, 71, true},  // the band
      {0, 0, true},  {66, 0, false}, {0, 74, false},
  };
  for (const Case& c : cases) {
    for (bool open : {true, false}) {
      SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy << (open ? " open" : " locked"));
      test::Harness h;
      h.launch_to("room1");
      test::save(h, "[save]\nlv=0\n");
      test::enter(h, "room_map");
      btn_map* tile = h.game().all<btn_map>()[open ? 0 : 1];
      ASSERT_EQ(tile->num, open ? 0 : 1);
      const double x = tile->x + c.dx, y = tile->y + c.dy;
      h.log().drain();
      h.press(x, y);
      EXPECT_EQ(tile->scale, c.inside ? 0.9 : 1);
      h.release(x, y);
      EXPECT_EQ(test::sounds(h, "sound0"), c.inside ? 1 : 0);
      EXPECT_EQ(h.game().room(), c.inside && open ? "room0" : "room_map");
      if (h.game().room() == "room_map") {
        EXPECT_EQ(tile->scale, 1);
      }
    }
  }
  // Pressed on the tile, let go beyond it: nothing.
  test::Harness h;
  h.launch_to("room1");
  test::save(h, "[save]\nlv=0\n");
  test::enter(h, "room_map");
  btn_map* tile = h.game().all<btn_map>()[0];
  h.log().drain();
  h.press(tile->x, tile->y);
  h.release(tile->x + 70, tile->y);
  EXPECT_EQ(test::sounds(h, "sound0"), 0);
  EXPECT_EQ(h.game().room(), "room_map");
}

}  // namespace
}  // namespace q
