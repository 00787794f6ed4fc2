// Keys, slots, the solve test, and what the game screen draws.
#include "platform/headless/recording_renderer.h"
#include "puzzle_fixture.h"

namespace q::test {
namespace {

// Five units: slots 1 and 3 show their unit, slots 0, 2 and 4 wait for ฆ, ฎ and ฐ.
const std::array<std::string, 3> kFive = {"ฆ-ฌ-ฎ-ฏ-ฐ-", "Camel", "สัตว์ทะเลทราย#มีโหนก#เดินทนแดด"};

// Tests built on this fixture begin with the kFive board already entered. Tests that need other
// levels, a set amount of gold or a language derive from Puzzle instead and call use and play
// themselves.
class Keys : public Puzzle {
 protected:
  void SetUp() override {
    use({kFive});
    play(0);
  }
  // Scans the keys for one that is placed and recorded at this slot. The result is null when no
  // key lies there, so a caller that dereferences it must have filled the slot first.
  obj_key* key_in(int slot) {
    for (obj_key* k : control().show)
      if (k->on == 1 && k->pos_key == slot) return k;
    return nullptr;
  }
};

TEST_F(Keys, AHomeKeyFillsTheLowestFreeSlotSkippingRevealedOnesAndComesBackOnASecondTap) {
  obj_key* k = home_key("ฎ");
  h().tap(*k);
  EXPECT_EQ(k->on, 1);
  EXPECT_EQ(k->pos_key, 0);
  EXPECT_DOUBLE_EQ(k->x, slots()[0]->x);
  EXPECT_DOUBLE_EQ(k->y, slots()[0]->y);
  EXPECT_EQ(slots()[0]->keyword, "ฎ");
  EXPECT_EQ(slots()[0]->on, 1);

  tap_key("ฆ");  // slot 1 is revealed: the next free one is 2
  EXPECT_EQ(key_in(2)->key, "ฆ");

  h().tap(*k);
  EXPECT_EQ(k->on, 0);
  EXPECT_DOUBLE_EQ(k->x, k->dx);
  EXPECT_DOUBLE_EQ(k->y, k->dy);
  // Taking a key back has to undo both halves of the fill: the taken flag and the text.
  EXPECT_EQ(slots()[0]->on, 0);
  EXPECT_EQ(slots()[0]->keyword, "");
  EXPECT_EQ(slots()[2]->keyword, "ฆ");  // the other slot keeps its key
}

TEST_F(Keys, AMiddleSlotFreedIsTheOneTheNextKeyFills) {
  // These taps land in slots 0, 2 and 4 with the right letters, so the level is already solved
  // when slot 2 is freed. The test relies on keys still moving after a win.
  tap_key("ฆ");
  tap_key("ฎ");
  tap_key("ฐ");
  h().tap(*key_in(2));
  obj_key* next = control().show[0]->on == 0 ? control().show[0] : control().show[1];
  h().tap(*next);
  EXPECT_EQ(next->pos_key, 2);
  EXPECT_EQ(slots()[2]->keyword, next->key);
}

TEST_F(Keys, WithEverySlotTakenAKeyStaysHomeButStillClicks) {
  // Wrong keys in all three open slots: nothing is solved, and the board is full.
  std::vector<obj_key*> fillers;
  // Any text but the three wanted ones counts as wrong here, including ฌ and ฏ, whose slots are
  // already shown.
  for (obj_key* k : control().show)
    if (k->key != "ฆ" && k->key != "ฎ" && k->key != "ฐ") fillers.push_back(k);
  for (int i = 0; i < 3; ++i) h().tap(*fillers[i]);
  // Counted after the three fills, so the one extra click below belongs to the refused tap alone.
  const int clicks = sounds("sound0");
  h().tap(*fillers[3]);
  EXPECT_EQ(fillers[3]->on, 0);
  EXPECT_DOUBLE_EQ(fillers[3]->x, fillers[3]->dx);
  EXPECT_EQ(sounds("sound0"), clicks + 1);
  EXPECT_EQ(control().game_s, 0);
}

TEST_F(Keys, TheKeyMovesOnThePressNotTheRelease) {
  obj_key* k = home_key("ฆ");
  const int clicks = sounds("sound0");
  // No release is sent, so the move and the click can only come from the press.
  h().press(k->x, k->y);
  EXPECT_EQ(k->on, 1);
  EXPECT_EQ(sounds("sound0"), clicks + 1);
}

TEST_F(Keys, RightTextsInEveryOpenSlotWinOnceWithTheWinSoundAndTheBanner) {
  // The three taps give slot 0 ฐ, slot 2 ฎ and slot 4 ฆ. The board is full, but 0 and 4 are
  // swapped, so it must not count as solved.
  tap_key("ฐ");  // wrong place first
  tap_key("ฎ");
  tap_key("ฆ");
  EXPECT_EQ(control().game_s, 0);
  h().tap(*key_in(0));  // ฐ home
  h().tap(*key_in(4));  // ฆ home
  tap_key("ฆ");         // into 0, the lowest free slot
  // Every slot but the last is right: not yet solved.
  EXPECT_EQ(control().game_s, 0);
  EXPECT_EQ(sounds("win_m"), 0);
  EXPECT_TRUE(g().all<btn_win>().empty());
  tap_key("ฐ");         // into 4
  EXPECT_EQ(control().game_s, 1);
  EXPECT_EQ(sounds("win_m"), 1);
  auto banners = g().all<btn_win>();
  ASSERT_EQ(banners.size(), 1u);
  EXPECT_DOUBLE_EQ(banners[0]->x, 320);
  EXPECT_DOUBLE_EQ(banners[0]->y, 568);

  // Keys still move afterwards, but there is no second win.
  h().tap(*key_in(0));
  // Slot 0 gets ฆ back and every text is right again, which would set off a second win if the
  // solved state did not hold it back.
  tap_key("ฆ");
  h().run_frames(5);
  EXPECT_EQ(sounds("win_m"), 1);
  EXPECT_EQ(g().all<btn_win>().size(), 1u);
}

TEST_F(Puzzle, KeysOfEqualTextAreInterchangeable) {
  use({{"ฆ-ฌ-ฆ-ฎ-ฆ-", "x", "a#b#c"}});  // slots 0, 2 and 4 all want ฆ
  play(0);
  std::vector<obj_key*> same;
  for (obj_key* k : control().show)
    if (k->key == "ฆ") same.push_back(k);
  ASSERT_EQ(same.size(), 3u);
  // Tapping out of order puts the third key in slot 0, the first in slot 2 and the second in slot
  // 4, so the win must come from comparing texts and not from which key was dealt for which slot.
  h().tap(*same[2]);
  h().tap(*same[0]);
  h().tap(*same[1]);
  EXPECT_EQ(control().game_s, 1);
}

TEST_F(Puzzle, ASoundSwitchOnTheScreenStoresSoundOn) {
  use({kFive});
  h().launch_to("room1");
  h().tap(*g().find<object9>());
  started_ = true;
  // Stored as off just before entering, so the 1 read afterwards must have been written while the
  // room was set up.
  save_write(h().ini(), "sound", 0);
  enter_room0();
  EXPECT_EQ(get_sound(h().ini()), 1);
  EXPECT_EQ(g().find<object12>()->game_s, 1);
  EXPECT_FALSE(h().platform().device.double_tap_right_click);
}

// [Drawing] The outlined texts, from the recorded draw calls of one frame.
std::vector<const DrawCall*> texts_in(const RecordingRenderer& r, const std::string& font) {
  std::vector<const DrawCall*> out;
  for (const DrawCall* t : r.texts())
    if (t->style.font == font) out.push_back(t);
  return out;
}

struct At {
  double x, y;
  Color color;
};

// Checks number, order, place and colour of the calls. A wrong count leaves the helper before the
// loop can index past the end of calls.
void expect_calls(const std::vector<const DrawCall*>& calls, const std::string& text, const std::vector<At>& want) {
  ASSERT_EQ(calls.size(), want.size()) << text;
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(text + " call " + std::to_string(i));
    EXPECT_EQ(calls[i]->text, text);
    EXPECT_DOUBLE_EQ(calls[i]->x, want[i].x);
    EXPECT_DOUBLE_EQ(calls[i]->y, want[i].y);
    EXPECT_EQ(calls[i]->style.color, want[i].color);
  }
}

TEST_F(Puzzle, TheHeadUpDisplayShowsStoredGoldAndLevelOutlinedBlackUnderWhite) {
  use({kFive, {"ก-ข-", "Two", "x#y#z"}, {"ค-", "Three", "x#y#z"}});
  play(2, "th", 730);
  h().run_frames(1);
  const auto& r = h().platform().renderer;
  auto gold = texts_in(r, "font_gold");
  // Four black copies one pixel off each corner of (110, 0) come first, then the white one in the
  // middle. With any other order the outline would cover the face.
  expect_calls(gold, "730", {{111, 1, kBlack}, {109, 1, kBlack}, {111, -1, kBlack}, {109, -1, kBlack}, {110, 0, kWhite}});
  EXPECT_EQ(gold[0]->style.halign, HAlign::left);
  auto label = texts_in(r, "font3");
  // The label shows the stored level as it is, counted from zero: the third row reads "lv 2".
  expect_calls(label, "lv 2",
               {{321, 581, kBlack}, {319, 581, kBlack}, {321, 579, kBlack}, {319, 579, kBlack}, {320, 580, kWhite}});
  EXPECT_EQ(label[0]->style.halign, HAlign::center);

  // No copy is kept: a change in the store shows in the next frame.
  save_write(h().ini(), "gold", 12);
  h().run_frames(1);
  EXPECT_EQ(texts_in(r, "font_gold").back()->text, "12");
}

TEST_F(Puzzle, TheCluePanelDrawsTheThreeCluesOfTheLevelInPlayNinetyThreePixelsApart) {
  use({kFive, {"ก-ข-", "Two", "หนึ่ง#สอง#สาม"}});
  play(1, "th");
  h().run_frames(1);
  const auto& r = h().platform().renderer;
  auto clues = texts_in(r, "font_clue");
  ASSERT_EQ(clues.size(), 5u);
  const double x = g().find<obj_text>()->x, y = g().find<obj_text>()->y - 30;
  // All three clues go out as one string with the # marks still in it, and the line separation
  // checked below sets the distance between them.
  expect_calls(clues, "หนึ่ง#สอง#สาม",
               {{x + 1, y + 1, kBlack}, {x - 1, y + 1, kBlack}, {x + 1, y - 1, kBlack}, {x - 1, y - 1, kBlack}, {x, y, kWhite}});
  EXPECT_DOUBLE_EQ(clues[4]->style.line_sep, 93);
  EXPECT_DOUBLE_EQ(clues[4]->style.wrap_width, 400);
  EXPECT_EQ(clues[4]->style.halign, HAlign::center);
}

TEST_F(Puzzle, InEnglishTheLabelAndCluesFollowTheEnglishLevel) {
  use({kFive, {"ก-ข-", "Two", "ข้อหนึ่ง#ข้อสอง#ข้อสาม"}});
  play(0, "th");
  // The Thai level stays at 0, so the "lv 1" below can only come from the English one.
  save_write(h().ini(), "lv_en", 1);
  g().globals().land = "en";
  enter_room0();
  h().run_frames(1);
  const auto& r = h().platform().renderer;
  ASSERT_FALSE(texts_in(r, "font3").empty());
  ASSERT_FALSE(texts_in(r, "font_clue").empty());
  EXPECT_EQ(texts_in(r, "font3").back()->text, "lv 1");
  EXPECT_EQ(texts_in(r, "font_clue").back()->text, "ข้อหนึ่ง#ข้อสอง#ข้อสาม");
  // Row 1 has three English letters but two Thai units, and row 0 has five of either, so 3 shows
  // that both the level and the language were followed.
  EXPECT_EQ(control().numbers, 3);  // "two"
}

TEST_F(Keys, TileTextsAreWhiteOnTheEightOffsetsThenBlackTwentyEightPixelsUp) {
  obj_key* k = home_key("ฎ");
  h().run_frames(1);
  std::vector<const DrawCall*> mine;
  // Other tiles may be drawn in the same font, so a copy counts as this key's only if the text
  // matches and its x is within one pixel of the key.
  for (const DrawCall* t : texts_in(h().platform().renderer, "font_key"))
    if (t->text == "ฎ" && std::abs(t->x - k->x) <= 1) mine.push_back(t);
  ASSERT_EQ(mine.size(), 9u);
  // A set drops repeats, so a size of eight proves that no two white copies share an offset.
  std::set<std::pair<double, double>> offsets;
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(mine[i]->style.color, kWhite);
    offsets.insert({mine[i]->x - k->x, mine[i]->y - (k->y - 28)});
  }
  EXPECT_EQ(offsets.size(), 8u);
  EXPECT_FALSE(offsets.count({0, 0}));
  EXPECT_EQ(mine[8]->style.color, kBlack);
  EXPECT_DOUBLE_EQ(mine[8]->x, k->x);
  EXPECT_DOUBLE_EQ(mine[8]->y, k->y - 28);
  EXPECT_DOUBLE_EQ(mine[8]->style.wrap_width, 100);

  // A revealed slot writes its unit in the slot font.
  int slot_texts = 0;
  // The ฌ key's own tile uses the other font and is not counted. Nine is the eight outline copies
  // plus the face.
  for (const DrawCall* t : texts_in(h().platform().renderer, "font_game")) slot_texts += t->text == "ฌ";
  EXPECT_EQ(slot_texts, 9);
}

TEST_F(Keys, APlacedKeyIsDrawnOverItsSlot) {
  obj_key* k = home_key("ฆ");
  h().tap(*k);
  h().run_frames(1);
  const auto& calls = h().platform().renderer.last_frame();
  int slot_at = -1, key_at = -1;
  for (int i = 0; i < int(calls.size()); ++i) {
    const auto& c = calls[i];
    // A placed key takes its slot's exact position, so this one test picks out the sprites of
    // both.
    if (c.kind != DrawCall::Kind::sprite || c.sprite.x != k->x || c.sprite.y != k->y) continue;
    if (c.sprite.sprite == "spr_aws") slot_at = i;
    if (c.sprite.sprite == "spr_key") key_at = i;
  }
  // Without this check a slot that was never drawn would stay at -1 and let the order test below
  // pass.
  EXPECT_GE(slot_at, 0);
  EXPECT_GT(key_at, slot_at);
}

TEST_F(Keys, OnceSolvedOnlyThePanelImageRemains) {
  solve_by_taps();
  h().run_frames(1);
  // The full clue string must be gone from the texts, while the panel's sprite is still drawn
  // once.
  for (const DrawCall* t : h().platform().renderer.texts()) EXPECT_NE(t->text, kFive[2]);
  EXPECT_EQ(h().platform().renderer.sprites("spr_clue").size(), 1u);
}

}  // namespace
}  // namespace q::test
