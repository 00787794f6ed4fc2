// The last-level screen as drawn: its lines, icons, captions and buttons keep apart.
#include <gtest/gtest.h>

#include <algorithm>

#include "screens_util.h"

namespace q {
namespace {

TEST(LastLevel, LinesIconsCaptionsAndButtonsNeverTouchAndHomeReadsAsEverywhere) {
  test::Harness h;
  h.launch_to("room1");
  h.game().globals().land = "th";
  test::enter(h, "room3");
  h.run_frames(1);
  constexpr double kMargin = 8, kLabelLine = 48, kSmallHalf = 17;
  double icons_top = 1e9, icons_bottom = 0;
  for (const char* icon : {"btn_rate", "btn_app", "btn_fanpage"}) {
    Bounds b = test::the(h.game(), icon).bounds();
    icons_top = std::min(icons_top, b.top);
    icons_bottom = std::max(icons_bottom, b.bottom);
  }
  double text_bottom = 0;
  bool home_caption = false;
  for (const DrawCall* c : h.platform().renderer.texts()) {
    if (c->style.font == "font_ui" && c->style.line_sep > 0) {  // the two lines under the title
      long lines = 1 + std::count(c->text.begin(), c->text.end(), '#');
      text_bottom = std::max(text_bottom, c->y + (lines - 1) * c->style.line_sep + kLabelLine);
    }
    home_caption |= c->text == "หน้าแรก";
  }
  EXPECT_TRUE(home_caption);
  ASSERT_GT(text_bottom, 0);
  EXPECT_LE(text_bottom + kMargin, icons_top);
  const Bounds home = test::the(h.game(), "btn_room3_home").bounds();
  const Bounds quit = test::the(h.game(), "btn_exit").bounds();
  // Captions stand 20 px under the icons, middle-aligned in the small print.
  EXPECT_LE(icons_bottom + 20 + kSmallHalf + kMargin, home.top);
  EXPECT_LE(home.bottom + kMargin, quit.top);
}

}  // namespace
}  // namespace q
