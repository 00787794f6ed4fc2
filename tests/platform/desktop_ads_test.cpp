// The desktop's advert stand-ins: where they lie, what they take of the touches, when their
// close button shows, and the game going on behind them.
#include <gtest/gtest.h>

#include "../screens/screens_util.h"
#include "platform/desktop/desktop_ads.h"
#include "store/object9.h"

namespace q {
namespace {

bool drew_text(const RecordingRenderer& r, const std::string& text) {
  for (const DrawCall* c : r.texts())
    if (c->text == text) return true;
  return false;
}

void draw(Overlay& o, RecordingRenderer& r) {
  r.begin_frame(kBlack);
  if (o.open()) o.draw(r, 640, 1136);
  r.end_frame();
}

TEST(DesktopAds, TheBannerIsAMarkedStripThatTakesOnlyItsOwnTouches) {
  DesktopAds ads;
  EXPECT_FALSE(ads.banner().open());
  ads.show_banner(0, 1136 - ads.banner_height(0), 0);
  ASSERT_TRUE(ads.banner().open());
  // The README's 64 px strip along the bottom.
  EXPECT_EQ(ads.banner_height(0), 64);
  EXPECT_TRUE(ads.banner().covers(320, 1136 - 64));
  EXPECT_TRUE(ads.banner().covers(10, 1135));
  EXPECT_FALSE(ads.banner().covers(320, 1136 - 65));
  RecordingRenderer r;
  draw(ads.banner(), r);
  EXPECT_TRUE(drew_text(r, "โฆษณา"));
  EXPECT_FALSE(ads.card().open()) << "a banner is no card";
}

TEST(DesktopAds, TheCardsCloseButtonShowsOnlyAfterAFewSeconds) {
  for (const char* how : {"interstitial", "INTERSTITIAL", "VIDEO"}) {
    SCOPED_TRACE(how);
    DesktopAds ads;
    if (std::string(how) == "interstitial")
      ads.show_interstitial();
    else
      ads.show(how);
    Overlay& card = ads.card();
    ASSERT_TRUE(card.open());
    EXPECT_TRUE(card.covers(320, 10));
    // The README's three seconds, at the screens' 60 frames a second. Where the button will be
    // is tried all along, at the middle of the card's lower part.
    for (int i = 0; i < 179; ++i) {
      card.tick();
      card.touch(320, 904);
    }
    EXPECT_TRUE(card.open()) << "no close button yet";
    RecordingRenderer r;
    draw(card, r);
    EXPECT_TRUE(drew_text(r, "โฆษณา"));
    EXPECT_FALSE(drew_text(r, "ปิด"));
    card.tick();
    draw(card, r);
    // The button is where it is drawn: its label, on the smallest shape around the label.
    const DrawCall* label = nullptr;
    for (const DrawCall* c : r.texts())
      if (c->text == "ปิด") label = c;
    ASSERT_NE(label, nullptr);
    const DrawCall* pill = nullptr;
    for (const DrawCall& c : r.last_frame())
      if (c.kind == DrawCall::Kind::round_rect && c.x < label->x && label->x < c.x2 && c.y < label->y && label->y < c.y2 &&
          (!pill || (c.x2 - c.x) * (c.y2 - c.y) < (pill->x2 - pill->x) * (pill->y2 - pill->y)))
        pill = &c;
    ASSERT_NE(pill, nullptr);
    const double cx = (pill->x + pill->x2) / 2, cy = (pill->y + pill->y2) / 2;
    for (auto [x, y] : {std::pair{pill->x - 2, cy}, {pill->x2 + 2, cy}, {cx, pill->y - 2}, {cx, pill->y2 + 2}}) {
      card.touch(x, y);  // just beside the button
      EXPECT_TRUE(card.open()) << x << "," << y;
    }
    card.touch(pill->x + 4, cy);
    EXPECT_FALSE(card.open());
  }
}

TEST(DesktopAds, WithTheirDrawingOffNothingIsShownAndNoTouchIsTaken) {
  DesktopAds ads(false);
  ads.show("BANNER_BOTTOM");
  ads.show("VIDEO");
  EXPECT_FALSE(ads.banner().open());
  EXPECT_FALSE(ads.card().open());
}

// The leaving sequence on the desktop's stand-ins: the video card covers the leaving screen
// and the game still ends 50 frames on, as on a phone.
TEST(DesktopAds, TheGameGoesOnBehindTheVideoCardAndEndsOnTime) {
  HeadlessPlatform p;
  DesktopAds ads;
  Services services{p.renderer, p.audio, p.memory_files, p.http, p.images, p.device, ads, ads, p.facebook, p.share,
                    p.game_services, &p.log, {&ads.banner(), &ads.card()}};
  Catalog catalog = game_catalog();
  Game g(services, catalog, Settings(), 1);
  g.start();
  g.script([&] { g.goto_room("room_exit"); });
  ASSERT_TRUE(ads.card().open());
  int frames = 0;
  while (!g.ended() && frames < 200) {
    g.frame();
    ++frames;
  }
  EXPECT_EQ(frames, 50);
  EXPECT_TRUE(ads.card().open());
}

}  // namespace
}  // namespace q
