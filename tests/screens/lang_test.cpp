// The language toggle: on the game screen it rebuilds the screen, elsewhere only land changes.
#include <gtest/gtest.h>

#include "screens/look.h"
#include "screens_util.h"

namespace q {
namespace {
using test::Harness;

// The game's catalog with the entries into room0 and room1 counted; room0 gets a toggle of
// its own only while the game screen's layout does not place one yet.
Catalog counted(int& room0_entries, int& room1_entries) {
  Catalog c = game_catalog();
  for (auto [name, count] : {std::pair{"room0", &room0_entries}, std::pair{"room1", &room1_entries}}) {
    Room* r = c.mutable_room(name);
    auto inner = r->entry;
    r->entry = [count, inner](Game& g) {
      ++*count;
      if (inner) inner(g);
    };
  }
  Room* r0 = c.mutable_room("room0");
  bool has_toggle = false;
  for (const Placement& p : r0->objects) has_toggle = has_toggle || p.object == "btn_lang";
  if (!has_toggle) r0->objects.push_back({"btn_lang", 528, 1000});
  return c;
}

struct Toggle : ::testing::Test {
  Toggle() : h(counted(room0_entries, room1_entries)) { h.launch_to("room1"); }
  int room0_entries = 0, room1_entries = 0;
  Harness h;
};

TEST_F(Toggle, OnTheGameScreenEachToggleRestartsItInTheOtherLanguage) {
  test::enter(h, "room0");
  ASSERT_EQ(room0_entries, 1);
  test::the(h.game(), "object40").alpha = 0.3;  // a mark that a rebuilt screen would not carry
  h.tap(test::the(h.game(), "btn_lang"));
  EXPECT_EQ(h.game().globals().land, "th");
  EXPECT_EQ(h.game().room(), "room0");
  EXPECT_EQ(room0_entries, 2);
  EXPECT_EQ(test::the(h.game(), "object40").alpha, 1);
  EXPECT_EQ(test::the(h.game(), "btn_lang").frame(), 1);
  h.tap(test::the(h.game(), "btn_lang"));
  EXPECT_EQ(h.game().globals().land, "en");
  EXPECT_EQ(room0_entries, 3);
  EXPECT_EQ(test::the(h.game(), "btn_lang").frame(), 0);
}

TEST_F(Toggle, ElsewhereOnlyLandAndTheFrameChange) {
  ASSERT_EQ(room1_entries, 1);
  Object& toggle = test::the(h.game(), "btn_lang");
  h.tap(toggle);
  EXPECT_EQ(h.game().globals().land, "th");
  EXPECT_EQ(toggle.frame(), 1);  // the same object: nothing was rebuilt
  EXPECT_EQ(h.platform().renderer.sprites("spr_btn_lang").at(0)->sprite.frame, 1);  // drawn so at once
  h.tap(toggle);
  EXPECT_EQ(h.game().globals().land, "en");
  EXPECT_EQ(toggle.frame(), 0);
  EXPECT_EQ(room1_entries, 1);
  EXPECT_EQ(h.game().room(), "room1");
}

TEST_F(Toggle, PressLookAndAReleaseOutsideChangeNothingElse) {
  Object& toggle = test::the(h.game(), "btn_lang");
  h.press(toggle.x, toggle.y);
  EXPECT_EQ(toggle.alpha, 0.5);
  h.release(20, 600);
  EXPECT_EQ(toggle.alpha, 1);
  EXPECT_EQ(h.game().globals().land, "en");
}

TEST_F(Toggle, TheLabelOverTheKnobNamesTheLanguageInForce) {
  h.run_frames(1);
  EXPECT_NE(test::text_drawn(h, "EN", look::kNavy), nullptr);
  EXPECT_NE(test::text_drawn(h, "ไทย", look::kCream), nullptr);
  h.tap(test::the(h.game(), "btn_lang"));
  EXPECT_NE(test::text_drawn(h, "ไทย", look::kNavy), nullptr);
  EXPECT_NE(test::text_drawn(h, "EN", look::kCream), nullptr);
}

TEST_F(Toggle, ANewScreenShowsTheLanguageFromItsFirstDrawing) {
  h.tap(test::the(h.game(), "btn_lang"));
  test::enter(h, "room_map");
  // The frame of the release moves on and draws the new screen before any step runs.
  h.tap(test::the(h.game(), "btn_go_game"));
  ASSERT_EQ(h.game().room(), "room0");
  auto drawn = h.platform().renderer.sprites("spr_btn_lang");
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0]->sprite.frame, 1);
}

}  // namespace
}  // namespace q
