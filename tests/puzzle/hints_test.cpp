// The three hints: their checks in order, their costs and their edge cases.
#include "puzzle_fixture.h"

namespace q::test {
namespace {

// Slots 0, 2 and 4 wait for ฆ, ฎ and ฐ; 1 and 3 show ฌ and ฏ.
const std::array<std::string, 3> kFive = {"ฆ-ฌ-ฎ-ฏ-ฐ-", "Camel", "a#b#c"};

class Hints : public Puzzle {
 protected:
  void start(double gold, std::vector<std::array<std::string, 3>> rows = {kFive}) {
    use(std::move(rows));
    play(0, "th", gold);
  }
  obj_key* key_in(int slot) {
    for (obj_key* k : control().show)
      if (k->on == 1 && k->pos_key == slot) return k;
    return nullptr;
  }
};

struct Cost {
  const char* hint;
  int cost;
};

class EveryHint : public Hints, public ::testing::WithParamInterface<Cost> {
 protected:
  void tap_hint() {
    std::string name = GetParam().hint;
    if (name == "help1") tap_object<help1>();
    if (name == "help2") tap_object<help2>();
    if (name == "help3") tap_object<help3>();
  }
};

TEST_P(EveryHint, OneGoldShortShowsTheNoticeWithBothSoundsAndChargesNothing) {
  start(GetParam().cost - 1);
  auto before = control().array;
  tap_hint();
  EXPECT_EQ(gold(), GetParam().cost - 1);
  EXPECT_EQ(g().all<no_gold>().size(), 1u);
  EXPECT_EQ(sounds("glod_m"), 1);
  EXPECT_EQ(sounds("pal_m"), 1);
  // The coin sound comes first.
  int coin_at = -1, refusal_at = -1, i = 0;
  for (const auto& e : h().log().events()) {
    if (e.contains("sound") && e["sound"] == "glod_m") coin_at = i;
    if (e.contains("sound") && e["sound"] == "pal_m") refusal_at = i;
    ++i;
  }
  EXPECT_LT(coin_at, refusal_at);
  EXPECT_EQ(control().game_s, 0);
  for (obj_aws* s : slots()) EXPECT_EQ(s->keyword, "");
  for (std::size_t n = 0; n < before.size(); ++n) EXPECT_EQ(control().show[n]->key, before[n]);
}

TEST_P(EveryHint, OnASolvedLevelOnlyTheCoinSoundPlays) {
  start(5000);
  solve_by_taps();
  ASSERT_EQ(control().game_s, 1);
  tap_hint();
  EXPECT_EQ(gold(), 5000);
  EXPECT_EQ(sounds("glod_m"), 1);
  EXPECT_EQ(sounds("pal_m"), 0);
  EXPECT_EQ(g().all<btn_win>().size(), 1u);
  EXPECT_TRUE(g().find<help2>());
}

TEST_P(EveryHint, ExactlyTheCostIsEnough) {
  start(GetParam().cost);
  tap_hint();
  EXPECT_EQ(gold(), 0);
  EXPECT_EQ(g().all<no_gold>().size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Costs, EveryHint, ::testing::Values(Cost{"help1", 50}, Cost{"help2", 200}, Cost{"help3", 500}),
                         [](const auto& info) { return std::string(info.param.hint); });

TEST_F(Hints, FillOnePutsTheLowerIndexedMatchingKeyIntoTheFirstEmptySlot) {
  start(50, {{"ฆ-ฌ-ฆ-", "x", "a#b#c"}});  // three units: slot 2 shows ฆ, 0 and 1 are open
  std::vector<int> matching;
  for (int n = 0; n < 21; ++n)
    if (control().show[n]->key == "ฆ") matching.push_back(n);
  ASSERT_EQ(matching.size(), 2u);
  tap_object<help1>();
  obj_key* placed = control().show[matching[0]];
  EXPECT_EQ(placed->on, 1);
  EXPECT_EQ(placed->pos_key, 0);
  EXPECT_DOUBLE_EQ(placed->x, slots()[0]->x);
  EXPECT_EQ(slots()[0]->keyword, "ฆ");
  EXPECT_EQ(gold(), 0);
  // It is a placed key like any other: a tap sends it home, and the gold stays spent.
  h().tap(*placed);
  EXPECT_EQ(placed->on, 0);
  EXPECT_EQ(slots()[0]->on, 0);
  EXPECT_EQ(gold(), 0);
}

TEST_F(Hints, FillOneDoesNothingWhenEverySlotIsTakenEvenWrongly) {
  start(500);
  std::vector<obj_key*> wrong;
  for (obj_key* k : control().show)
    if (k->key != "ฆ" && k->key != "ฎ" && k->key != "ฐ") wrong.push_back(k);
  for (int i = 0; i < 3; ++i) h().tap(*wrong[i]);
  tap_object<help1>();
  EXPECT_EQ(gold(), 500);
  EXPECT_EQ(slots()[0]->keyword, wrong[0]->key);
}

TEST_F(Hints, FillOneTriesOnlyTheFirstEmptySlotWhoseOnlyKeySitsElsewhere) {
  start(500);
  tap_key("ฎ");  // slot 0
  tap_key("ฆ");  // slot 2: the only ฆ, in the wrong slot
  h().tap(*key_in(0));  // ฎ home: slot 0 is empty and wants ฆ
  tap_object<help1>();
  EXPECT_EQ(gold(), 500);
  EXPECT_EQ(slots()[0]->on, 0);
  EXPECT_EQ(slots()[4]->on, 0);  // slot 4 could have taken ฐ, but is never tried
}

TEST_F(Hints, FillOneOnTheLastEmptySlotLetsTheSolveTestWin) {
  start(500);
  tap_key("ฆ");
  tap_key("ฎ");
  tap_object<help1>();
  h().run_frames(1);
  EXPECT_EQ(control().game_s, 1);
  EXPECT_EQ(sounds("win_m"), 1);
  EXPECT_EQ(gold(), 450);
}

TEST_F(Hints, BlankingClearsEveryKeyNoOpenSlotNeedsIncludingRevealedUnitsAndRemovesItself) {
  start(1000);
  tap_object<help2>();
  int kept = 0;
  for (obj_key* k : control().show) {
    if (k->key.empty()) continue;
    EXPECT_TRUE(k->key == "ฆ" || k->key == "ฎ" || k->key == "ฐ") << k->key;
    ++kept;
  }
  EXPECT_EQ(kept, 3);  // ฌ and ฏ, shown by their revealed slots, are blanked with the filler
  EXPECT_EQ(gold(), 800);
  EXPECT_FALSE(g().find<help2>());
}

TEST_F(Hints, ABlankedKeyFillsASlotWithNothingAndNeverCompletesIt) {
  start(1000);
  tap_object<help2>();
  obj_key* blank = home_key("");
  h().tap(*blank);
  EXPECT_EQ(blank->pos_key, 0);
  EXPECT_EQ(slots()[0]->on, 1);
  EXPECT_EQ(slots()[0]->keyword, "");
  tap_key("ฎ");
  tap_key("ฐ");
  h().run_frames(2);
  EXPECT_EQ(control().game_s, 0);
  h().tap(*blank);
  tap_key("ฆ");
  EXPECT_EQ(control().game_s, 1);
}

TEST_F(Hints, BlankingChargesEvenWhenEveryKeyIsNeeded) {
  // Twelve open slots of common filler letters, the four revealed units among them; re-enter
  // until the five filler keys all match one of them.
  start(100000, {{"ล-า-เ-ก-ค-ข-ง-จ-ว-ท-ด-ต-ล-ค-เ-ง-", "x", "a#b#c"}});
  auto all_needed = [&] {
    for (obj_key* k : control().show) {
      bool needed = false;
      for (obj_aws* s : slots()) needed |= s->key == k->key;
      if (!needed) return false;
    }
    return true;
  };
  for (int tries = 0; tries < 3000 && !all_needed(); ++tries) enter_room0();
  ASSERT_TRUE(all_needed()) << "no such board in 3000 deals";
  auto before = control().array;
  tap_object<help2>();
  for (int n = 0; n < 21; ++n) EXPECT_EQ(control().show[n]->key, before[n]);
  EXPECT_EQ(gold(), 100000 - 200);
  EXPECT_FALSE(g().find<help2>());
}

TEST_F(Hints, SolvingPutsUpTheBannerHigherUpWithoutTheWinSoundAndPaysBackThirty) {
  start(500);
  tap_object<help3>();
  auto banners = g().all<btn_win>();
  ASSERT_EQ(banners.size(), 1u);
  EXPECT_DOUBLE_EQ(banners[0]->x, 320);
  EXPECT_DOUBLE_EQ(banners[0]->y, 336);
  EXPECT_EQ(control().game_s, 1);
  EXPECT_EQ(sounds("win_m"), 0);
  EXPECT_EQ(gold(), 0);
  EXPECT_EQ(getlv(h().ini()), 1);
  EXPECT_EQ(g().globals().adspop, 2);
  for (obj_aws* s : slots())
    if (!s->key.empty()) {
      EXPECT_EQ(s->keyword, "");  // the slots are not filled
    }
  tap_object<btn_win>();
  h().run_frames(60);
  EXPECT_EQ(gold(), 30);
}

TEST_F(Hints, ThreeShortTapsWithinTwentyFramesShowThreeNoticesThatEachLastTwentyFrames) {
  start(10);
  tap_object<help1>();
  const long long made = g().frame_count() - 1;  // the frame of the release
  tap_object<help1>();
  tap_object<help1>();
  EXPECT_EQ(g().all<no_gold>().size(), 3u);
  EXPECT_EQ(sounds("pal_m"), 3);
  h().run_frames(1);
  const auto& r = h().platform().renderer;
  ASSERT_EQ(r.sprites("sprite15").size(), 3u);
  EXPECT_DOUBLE_EQ(r.sprites("sprite15")[0]->sprite.x, 320);
  EXPECT_DOUBLE_EQ(r.sprites("sprite15")[0]->sprite.y, 568);
  ASSERT_TRUE(h().run_until(100, [&] { return g().all<no_gold>().size() < 3; }));
  EXPECT_EQ(g().frame_count(), made + 21);  // gone in the 20th frame after its own
  EXPECT_EQ(g().all<no_gold>().size(), 2u);
  h().run_frames(4);
  EXPECT_EQ(g().all<no_gold>().size(), 0u);
  EXPECT_EQ(gold(), 10);
}

TEST_F(Hints, APressDimsTheButtonAndAReleaseElsewhereRestoresItWithoutActing) {
  start(500);
  help1* b = g().find<help1>();
  h().press(b->x, b->y);
  EXPECT_DOUBLE_EQ(b->alpha, 0.7);
  h().release(20, 20);
  EXPECT_DOUBLE_EQ(b->alpha, 1);
  EXPECT_EQ(sounds("glod_m"), 0);
  EXPECT_EQ(gold(), 500);
}

}  // namespace
}  // namespace q::test
