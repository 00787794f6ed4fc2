// The game screen's head-up display as drawn: nothing overlaps, prices sit inside their
// buttons, and a blanked key looks out of play.
#include "puzzle_fixture.h"
#include "runtime/sprite.h"

namespace q::test {
namespace {

class Hud : public Puzzle {
 protected:
  void SetUp() override {
    use({{"ฆ-ฌ-ฎ-ฏ-ฐ-", "Camel", "a#b#c"}});
    play(0, "th", 1000);
  }
  // Where an object's image lies on the screen.
  Bounds box(const char* name) {
    for (Object* o : g().objects())
      if (o->name() == name) return o->bounds();
    ADD_FAILURE() << "no " << name;
    return {};
  }
  static bool clear(const Bounds& a, const Bounds& b, double margin) {
    return a.right + margin <= b.left || b.right + margin <= a.left || a.bottom + margin <= b.top ||
           b.bottom + margin <= a.top;
  }
};

TEST_F(Hud, TheTopRowStandsClearOfTheCluePanelAndOfEachOther) {
  constexpr double kMargin = 8;  // the look's least gap between neighbours
  const Bounds panel = box("obj_text");
  const Sprite* clue = find_sprite("spr_clue");
  ASSERT_NE(clue, nullptr);
  // The panel's drawn card starts 4 px into its image (the rest is its shadow).
  Bounds card = panel;
  card.top += 4;
  const char* row[] = {"obj_menu", "object40", "object12", "btn_lang"};
  for (const char* a : row) {
    EXPECT_TRUE(clear(box(a), card, kMargin)) << a << " touches the clue panel";
    for (const char* b : row) {
      if (a != b) {
        EXPECT_TRUE(clear(box(a), box(b), kMargin)) << a << " and " << b;
      }
    }
  }
  // The gold chip: its image from x 104 - origin, its plate 4 px down.
  const Sprite* chip = find_sprite("spr_gold_hud");
  ASSERT_NE(chip, nullptr);
  Bounds gold{104.0 - chip->origin_x, 0.0 - chip->origin_y, 104.0 - chip->origin_x + chip->width,
              0.0 - chip->origin_y + chip->height};
  EXPECT_TRUE(clear(gold, card, kMargin));
  EXPECT_TRUE(clear(gold, box("obj_menu"), kMargin));
  // The clues themselves stay on the card: the first line's top below its top edge.
  EXPECT_GE(g().find<obj_text>()->y - 30, card.top + 4);
}

TEST_F(Hud, EveryPriceIsDrawnInsideItsButton) {
  h().run_frames(1);
  for (const char* hint : {"help1", "help2", "help3"}) {
    const Bounds b = box(hint);
    bool found = false;
    for (const DrawCall* c : h().platform().renderer.texts()) {
      if (c->style.font != "font_small" || c->x < b.left || c->x >= b.right || c->y < b.top || c->y >= b.bottom) continue;
      found = true;
      // The small print's line is about 34 px, its baseline 24 px below its top and its digits
      // 16 px tall: they must stand on the plate, 41 to 63 px down the button's image.
      const double top = c->style.valign == VAlign::middle ? c->y - 17 : c->y, baseline = top + 24;
      EXPECT_LE(baseline, b.top + 63) << hint;
      EXPECT_GE(baseline - 16, b.top + 41) << hint;
      EXPECT_LT(c->x + 20, b.right - 8) << hint;  // three digits are about 40 px wide
    }
    EXPECT_TRUE(found) << hint << ": no price inside the button";
  }
}

TEST_F(Hud, AKeyBlankedByTheHintIsDrawnGreyWithNoLetter) {
  tap_object<help2>();
  h().run_frames(1);
  int blanks = 0;
  for (obj_key* k : control().show) {
    if (!k->key.empty()) continue;
    ++blanks;
    bool drawn_grey = false;
    for (const DrawCall* c : h().platform().renderer.sprites(k->sprite))
      if (c->sprite.x == k->x && c->sprite.y == k->y)
        drawn_grey = c->sprite.blend == obj_key::kBlankTint && c->sprite.alpha < 1;
    EXPECT_TRUE(drawn_grey) << "blank key at " << k->x << "," << k->y;
    for (const DrawCall* c : h().platform().renderer.texts())
      EXPECT_FALSE(c->style.font == "font_key" && std::abs(c->x - k->x) < 2 && std::abs(c->y - (k->y - 28)) < 2);
  }
  EXPECT_GT(blanks, 0);
  // A key with its letter keeps the plain tile.
  for (obj_key* k : control().show) {
    if (k->key.empty()) continue;
    for (const DrawCall* c : h().platform().renderer.sprites(k->sprite)) {
      if (c->sprite.x == k->x && c->sprite.y == k->y) {
        EXPECT_EQ(c->sprite.blend, kWhite);
      }
    }
  }
}

}  // namespace
}  // namespace q::test
