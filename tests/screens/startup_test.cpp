// Start-up: the globals of the run, the advert client, the 220-frame wait, the direct drawing.
#include <gtest/gtest.h>

#include <set>

#include "screens/ads_con.h"
#include "screens/catalog.h"
#include "screens_util.h"

namespace q {
namespace {
using test::Harness;

TEST(StartUp, SetsTheGlobalsAndStartsTheAdClientThenWaits220Frames) {
  Harness h;
  // What a previous run in Thai, signed in, might have left: launch must not keep any of it.
  Globals& v = h.game().globals();
  v.land = "th", v.adspop = 7, v.fac_id = "123", v.name = "Nok", v.Auth = 1;
  h.start();
  EXPECT_EQ(h.game().room(), "room_start");
  EXPECT_EQ(v.land, "en");
  EXPECT_EQ(v.adspop, 1);
  EXPECT_EQ(v.fac_id, "");
  EXPECT_EQ(v.name, "");
  EXPECT_EQ(v.Auth, 0);
  EXPECT_EQ(v.page, 0);  // the map opens on its first page before any btn_next was made
  ASSERT_FALSE(h.log().events().empty());
  EXPECT_EQ(h.log().events().front(), (EventLog::Json{{"ad_start", h.game().settings().get("ad_app_key")}}));
  EXPECT_EQ(h.log().count("ad_start"), 1);

  h.run_frames(ads_con::kWait - 1);
  EXPECT_EQ(h.game().room(), "room_start");
  h.run_frames(1);
  EXPECT_EQ(h.game().room(), "room1");
  EXPECT_EQ(h.log().count("ad_start"), 1);
}

TEST(StartUp, ShowsTheNameAndABarThatFillsOverTheWait) {
  Harness h;
  h.start();
  auto bar_fill = [&] {
    h.run_frames(1);
    std::vector<const DrawCall*> bars;
    for (const auto& c : h.platform().renderer.last_frame())
      if (c.kind == DrawCall::Kind::round_rect) bars.push_back(&c);
    EXPECT_EQ(bars.size(), 2u);  // the track, then the fill
    return bars.size() == 2 ? (bars[1]->x2 - bars[1]->x) / (bars[0]->x2 - bars[0]->x) : -1.0;
  };
  const double early = bar_fill();
  EXPECT_NE(test::text_drawn(h, "Quillaro", kWhite), nullptr);
  EXPECT_EQ(h.platform().renderer.sprites("spr_logo").size(), 1u);
  h.run_frames(108);
  const double half = bar_fill();
  EXPECT_LT(early, 0.1);
  EXPECT_NEAR(half, 0.5, 0.02);
}

// The desktop rasterises this art while its window opens: it must be what the first frame draws.
TEST(StartUp, TheFirstScreensArtIsWhatTheFirstFrameDraws) {
  Harness h;
  h.start();
  h.run_frames(1);
  std::set<std::string> drawn;
  for (const auto& c : h.platform().renderer.last_frame())
    if (c.kind == DrawCall::Kind::sprite) drawn.insert(c.sprite.sprite);
  std::vector<std::string> art = first_screen_art();
  EXPECT_EQ(drawn, std::set<std::string>(art.begin(), art.end()));
}

TEST(StartUp, DirectDrawingIsSwitchedAtLaunchAndOnEveryEntryIntoRoom4) {
  Harness h;
  h.start();
  EXPECT_TRUE(h.platform().renderer.direct_draw);  // obj_device on the first screen
  EXPECT_EQ(h.log().count("direct_draw"), 1);
  test::enter(h, "room4");
  test::enter(h, "room1");
  test::enter(h, "room4");
  EXPECT_EQ(h.log().count("direct_draw"), 3);
}

}  // namespace
}  // namespace q
