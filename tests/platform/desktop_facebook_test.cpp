// The desktop's own sign-in sheet, on its own and in a game.
#include <gtest/gtest.h>

#include "../screens/screens_util.h"
#include "platform/desktop/desktop_facebook.h"

namespace q {
namespace {

TEST(DesktopFacebook, ContinueSignsInAndTheGraphBringsADigitIdForTheName) {
  DesktopFacebook fb("สมหญิง");
  fb.login({"public_profile", "user_friends"}, 0);
  EXPECT_TRUE(fb.open());
  EXPECT_EQ(fb.login_status(), "PROCESSING");
  fb.backspace();  // the last character, all of it
  fb.type_text("ง");
  EXPECT_EQ(fb.name(), "สมหญิง");
  auto c = fb.continue_box(640, 1136);
  fb.touch((c.x1 + c.x2) / 2, (c.y1 + c.y2) / 2);
  EXPECT_FALSE(fb.open());
  EXPECT_EQ(fb.login_status(), "AUTHORISED");
  auto map = std::make_shared<Facebook::Fields>();
  auto gone = std::make_shared<Facebook::Fields>();
  fb.graph_request("me", "GET", map);
  fb.graph_request("me", "GET", gone);
  gone.reset();  // released before its reply: nothing is written
  for (int i = 1; i < DesktopFacebook::kGraphFrames; ++i) fb.poll();
  EXPECT_TRUE(map->empty());
  fb.poll();
  EXPECT_EQ((*map)["name"], "สมหญิง");
  EXPECT_EQ((*map)["id"], DesktopFacebook::id_for("สมหญิง"));
  EXPECT_EQ((*map)["id"].find_first_not_of("0123456789"), std::string::npos);
  EXPECT_NE(DesktopFacebook::id_for("a"), DesktopFacebook::id_for("b"));
}

TEST(DesktopFacebook, CancelFailsAndTheGraphThenBringsNoFields) {
  DesktopFacebook fb("x");
  fb.login({}, 0);
  auto c = fb.cancel_box(640, 1136);
  fb.touch(c.x1 + 1, c.y1 + 1);
  EXPECT_EQ(fb.login_status(), "FAILED");
  auto map = std::make_shared<Facebook::Fields>();
  fb.graph_request("me", "GET", map);
  for (int i = 0; i < DesktopFacebook::kGraphFrames * 2; ++i) fb.poll();
  EXPECT_TRUE(map->empty());
}

TEST(DesktopFacebook, TheFeedGoesToItsHandlerOrIsRecorded) {
  EventLog log;
  DesktopFacebook fb("x", &log);
  fb.feed_dialog({{"link", "a"}});
  EXPECT_EQ(fb.feeds().size(), 1u);
  EXPECT_EQ(log.count("facebook_feed"), 1);
  std::map<std::string, std::string> seen;
  fb.on_feed = [&](const std::map<std::string, std::string>& f) { seen = f; };
  fb.feed_dialog({{"link", "b"}});
  EXPECT_EQ(seen.at("link"), "b");
  EXPECT_EQ(fb.feeds().size(), 1u);
}

TEST(DesktopFacebook, AGameSignsInThroughTheSheetAndOpensTheRanking) {
  HeadlessPlatform p;
  DesktopFacebook fb("Ada Lovelace");
  Services s = p.services;
  Services with_sheet{s.renderer, s.audio, s.files, s.http, s.images, s.device, s.ads, s.legacy_ads, fb, s.share,
                      s.game_services, s.log, {&fb}};
  Catalog c = game_catalog();
  Game g(with_sheet, c, Settings(), 1);
  g.start();
  for (int i = 0; i < 400 && g.room() != "room1"; ++i) g.frame();
  g.script([&] { g.goto_room("room_quiz"); });
  g.frame();
  Object& b = test::the(g, "facebook_ini");
  g.touch_down(b.x, b.y), g.frame(), g.touch_up(b.x, b.y), g.frame();
  ASSERT_TRUE(fb.open());
  for (int i = 0; i < 120; ++i) g.frame();  // the game goes on behind the sheet, still checking
  EXPECT_EQ(g.globals().Auth, 0);
  auto box = fb.continue_box(640, 1136);
  g.touch_down(box.x1 + 10, box.y1 + 10), g.frame(), g.touch_up(box.x1 + 10, box.y1 + 10), g.frame();
  for (int i = 0; i < 400 && g.room() != "room_rank"; ++i) g.frame();
  EXPECT_EQ(g.room(), "room_rank");
  EXPECT_EQ(g.globals().name, "Ada Lovelace");
  EXPECT_EQ(g.globals().fac_id, DesktopFacebook::id_for("Ada Lovelace"));
}

}  // namespace
}  // namespace q
