// The desktop's own sign-in sheet, on its own and in a game.
#include <gtest/gtest.h>

#include "../screens/screens_util.h"
#include "platform/desktop/desktop_facebook.h"
#include "platform/headless/recording_renderer.h"

namespace q {
namespace {

TEST(DesktopFacebook, ContinueSignsInAndTheGraphBringsADigitIdForTheName) {
  DesktopFacebook fb("สมหญิง");
  fb.login({"public_profile", "user_friends"}, 0);
  EXPECT_TRUE(fb.open());
  EXPECT_EQ(fb.login_status(), "PROCESSING");
  // Each Thai letter takes three bytes in UTF-8. Taking off a single byte would leave two stray
  // ones behind, and typing the letter again would then not give back the same name.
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
  // Counting from 1 makes kGraphFrames - 1 polls, all too early for a reply. The one poll after
  // the loop completes the count and fills the map; with a wait of 3, two polls run here and the
  // third brings the fields.
  for (int i = 1; i < DesktopFacebook::kGraphFrames; ++i) fb.poll();
  EXPECT_TRUE(map->empty());
  fb.poll();
  EXPECT_EQ((*map)["name"], "สมหญิง");
  EXPECT_EQ((*map)["id"], DesktopFacebook::id_for("สมหญิง"));
  EXPECT_EQ((*map)["id"].find_first_not_of("0123456789"), std::string::npos);
  EXPECT_NE(DesktopFacebook::id_for("a"), DesktopFacebook::id_for("b"));
}

// The texts of one frame of the sheet, with their styles.
std::vector<DrawCall> sheet_texts(DesktopFacebook& fb) {
  RecordingRenderer r;
  r.begin_frame(kBlack);
  fb.draw(r, 640, 1136);
  r.end_frame();
  std::vector<DrawCall> out;
  // The recorder hands out pointers and dies when this function returns, so the calls are copied.
  for (const DrawCall* c : r.texts()) out.push_back(*c);
  return out;
}

// The result points into the caller's vector and is good only until that vector is reassigned or
// destroyed. On a temporary it may be compared with null in the same expression but not kept.
const DrawCall* drawn(const std::vector<DrawCall>& calls, const std::string& text) {
  for (const DrawCall& c : calls)
    if (c.text == text) return &c;
  return nullptr;
}

TEST(DesktopFacebook, TheNameFieldKeepsItsEndAndCaretInViewAndAnEmptyOneShowsAFadedPlaceholder) {
  DesktopFacebook fb("Somchai");
  fb.login({}, 0);
  const std::string longer = "Somchai Jaidee-Wongsawat the Third of Chiang Mai";
  // Starts at 7, the length of "Somchai", and types the rest one byte at a time, which works
  // because the text is plain ASCII.
  for (std::size_t i = 7; i < longer.size(); ++i) fb.type_text(std::string(1, longer[i]));
  auto calls = sheet_texts(fb);
  // The whole text is 48 characters. The field is expected to hold at most its first kNameChars,
  // with the caret drawn as a bar in the same text.
  const DrawCall* field = drawn(calls, longer.substr(0, DesktopFacebook::kNameChars) + "|");
  ASSERT_NE(field, nullptr);
  EXPECT_TRUE(field->style.clip_start);  // the start gives way, the end and caret stay
  EXPECT_GT(field->style.clip_width, 0);
  while (!fb.name().empty()) fb.backspace();
  // This replaces the vector that field points into, so field must not be read from here on.
  calls = sheet_texts(fb);
  const DrawCall* placeholder = drawn(calls, "Your name");
  ASSERT_NE(placeholder, nullptr);
  EXPECT_LT(placeholder->style.color.a, 255);  // lighter than typed text
  EXPECT_NE(drawn(calls, "Continue as Player"), nullptr);
}

TEST(DesktopFacebook, TheSheetSpeaksThaiWhileTheGameDoes) {
  DesktopFacebook fb("สมหญิง");
  fb.login({}, 0);
  bool thai = false;
  // Captured by reference, so changing the local variable is enough to switch the sheet at its
  // next draw.
  fb.language.thai = [&] { return thai; };
  EXPECT_NE(drawn(sheet_texts(fb), "Cancel"), nullptr);
  thai = true;
  auto calls = sheet_texts(fb);
  for (const char* t : {"เข้าสู่ระบบ", "ยกเลิก", "ดำเนินการต่อในชื่อ สมหญิง"}) EXPECT_NE(drawn(calls, t), nullptr) << t;
  for (const DrawCall& c : calls) EXPECT_EQ(c.text.find("Continue"), std::string::npos);
}

TEST(DesktopFacebook, CancelFailsAndTheGraphThenBringsNoFields) {
  DesktopFacebook fb("x");
  fb.login({}, 0);
  auto c = fb.cancel_box(640, 1136);
  fb.touch(c.x1 + 1, c.y1 + 1);
  EXPECT_EQ(fb.login_status(), "FAILED");
  auto map = std::make_shared<Facebook::Fields>();
  fb.graph_request("me", "GET", map);
  // Twice the wait after which a signed-in request is answered, so the empty map is not just a
  // look taken too early.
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
  // Still one: with a handler set, the second post goes to it instead of being recorded.
  EXPECT_EQ(fb.feeds().size(), 1u);
}

TEST(DesktopFacebook, AGameSignsInThroughTheSheetAndOpensTheRanking) {
  HeadlessPlatform p;
  DesktopFacebook fb("Ada Lovelace");
  Services s = p.services;
  // The sheet appears twice: as the Facebook service the game calls, and in the closing list of
  // overlays, through which the game's touches reach it.
  Services with_sheet{s.renderer, s.audio, s.files, s.http, s.images, s.device, s.ads, s.legacy_ads, fb, s.share,
                      s.game_services, s.log, {&fb}};
  Catalog c = game_catalog();
  Game g(with_sheet, c, Settings(), 1);
  g.start();
  for (int i = 0; i < 400 && g.room() != "room1"; ++i) g.frame();
  g.script([&] { g.goto_room("room_quiz"); });
  g.frame();
  Object& b = test::the(g, "facebook_ini");
  // Press and release each get a frame of their own, so the game sees them as two separate events.
  g.touch_down(b.x, b.y), g.frame(), g.touch_up(b.x, b.y), g.frame();
  ASSERT_TRUE(fb.open());
  for (int i = 0; i < 120; ++i) g.frame();  // the game goes on behind the sheet, still checking
  EXPECT_EQ(g.globals().Auth, 0);
  auto box = fb.continue_box(640, 1136);
  g.touch_down(box.x1 + 10, box.y1 + 10), g.frame(), g.touch_up(box.x1 + 10, box.y1 + 10), g.frame();
  // The limit of 400 frames turns a sign-in that gets stuck into a failed check below rather than
  // an endless loop.
  for (int i = 0; i < 400 && g.room() != "room_rank"; ++i) g.frame();
  EXPECT_EQ(g.room(), "room_rank");
  EXPECT_EQ(g.globals().name, "Ada Lovelace");
  EXPECT_EQ(g.globals().fac_id, DesktopFacebook::id_for("Ada Lovelace"));
}

}  // namespace
}  // namespace q
