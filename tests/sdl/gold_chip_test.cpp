// The gold chip of the game screen holds the longest number the store keeps, in the real font.
#include <string>

#include "platform/ini_store.h"
#include "runtime/sprite.h"
#include "tests/sdl/sdl_fixture.h"

namespace q::test {
namespace {

TEST(GoldChip, HoldsTheLongestGoldAndEndsBeforeTheHomeButton) {
  Offscreen screen;
  const TextEngine& engine = screen.r().text_engine();
  ASSERT_TRUE(engine.ok()) << "no font found";
  const Sprite* chip = find_sprite("spr_gold_hud");
  ASSERT_NE(chip, nullptr);
  // Where obj_control puts them: the chip's origin at x 104, the number's left edge at 110.
  const double chip_left = 104 - chip->origin_x, chip_right = chip_left + chip->width;
  constexpr double kRoundEnd = 16;  // the number stays clear of the chip's rounded end
  for (double gold : {-IniStore::kLargest, IniStore::kLargest}) {
    const std::string text = std::to_string(static_cast<long long>(gold));
    TextLayout l = engine.layout(*engine.face("font_gold"), text, -1, -1);
    EXPECT_LE(110 + 1 + l.width, chip_right - kRoundEnd) << text << " is " << l.width << " px wide";
  }
  const Sprite* home = find_sprite("spr_object40");
  ASSERT_NE(home, nullptr);
  EXPECT_LT(chip_right, 416 - home->origin_x);  // object40 stands at x 416 on room0
}

}  // namespace
}  // namespace q::test
