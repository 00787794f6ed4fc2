// The pop-up menu, the exit question on the back key, and every way the game ends.
#include <gtest/gtest.h>

#include <set>

#include "../outreach/outreach_util.h"
#include "puzzle/completion.h"
#include "outreach/links.h"
#include "screens/menu.h"

namespace q {
namespace {
using test::Harness;

struct Menu : ::testing::Test {
  Menu() {
    test::started(h);
    test::enter(h, "room0");
  }
  Game& g() { return h.game(); }
  obj_menu& menu() { return *g().find<obj_menu>(); }
  void tap_menu() { h.tap(menu()); }
  std::set<std::string> sprites_drawn() {
    std::set<std::string> out;
    for (const DrawCall& c : h.platform().renderer.last_frame())
      if (c.kind == DrawCall::Kind::sprite) out.insert(c.sprite.sprite);
    return out;
  }
  Harness h;
};

TEST_F(Menu, OpeningFreezesTheBoardAndItsTimersAndClosingLetsThemGoOnExactly) {
  save_write(h.ini(), "gold", 5000);
  h.tap(test::the(g(), "help3"));
  btn_win* banner = g().find<btn_win>();
  ASSERT_NE(banner, nullptr);
  h.tap(*banner);  // the coins rise, and 120 frames later the next board
  h.run_frames(3);
  tap_menu();
  const int left = banner->timer[0];
  const double coin_y = test::named(g(), "ef_gold").at(0)->y, banner_y = banner->y;
  ASSERT_GT(left, 50);
  h.run_frames(obj_menu::kDelay - 1);
  EXPECT_EQ(sprites_drawn(), (std::set<std::string>{"spr_backdrop", "spr_menu"}));
  h.run_frames(400);
  EXPECT_EQ(g().room(), "room0");
  EXPECT_EQ(banner->timer[0], left);
  EXPECT_EQ(banner->y, banner_y);
  EXPECT_EQ(test::named(g(), "ef_gold").at(0)->y, coin_y);
  EXPECT_EQ(getgold(h.ini()), 4500);  // no coin left the screen meanwhile
  tap_menu();
  EXPECT_EQ(banner->timer[0], left);
  h.run_frames(left - 1);
  EXPECT_NE(g().find<btn_win>(), nullptr);
  h.run_frames(1);
  EXPECT_EQ(g().find<btn_win>(), nullptr) << "the next board, exactly when the banner's wait ran out";
}

TEST_F(Menu, ItsObjectsAppearFiveFramesAfterOpeningInTheirPlacesAndGoWhenItCloses) {
  Catalog c = game_catalog();
  c.add_factory("btn_facerank", [] { return std::make_unique<Object>(); });  // built elsewhere
  Harness with(std::move(c));
  test::started(with);
  test::enter(with, "room0");
  Game& game = with.game();
  with.tap(test::the(game, "obj_menu"));
  EXPECT_EQ(test::the(game, "obj_menu").frame(), 1);
  with.run_frames(obj_menu::kDelay - 1);
  EXPECT_TRUE(test::named(game, "btn_gold2000").empty());
  with.run_frames(1);
  std::vector<std::string> order;
  for (Object* o : game.objects())
    if (o->active()) order.push_back(o->name() + "@" + std::to_string(int(o->x)) + "," + std::to_string(int(o->y)));
  EXPECT_EQ(order, (std::vector<std::string>{"obj_bggame01@0,0", "obj_menu@344,28", "btn_gold2000@320,227",
                                             "btn_facerank@320,397", "btn_appmoresql@320,738", "obj_exit@320,568"}));
  with.tap(test::the(game, "obj_menu"));
  EXPECT_EQ(test::the(game, "obj_menu").frame(), 0);
  for (const char* gone : {"btn_gold2000", "btn_facerank", "btn_appmoresql"}) EXPECT_TRUE(test::named(game, gone).empty()) << gone;
  EXPECT_EQ(test::named(game, "obj_exit").size(), 1u);
  for (Object* o : game.objects()) EXPECT_TRUE(o->active()) << o->name();
}

TEST_F(Menu, ClosedWithinFiveFramesItsObjectsNeverAppear) {
  tap_menu();
  h.run_frames(1);
  tap_menu();  // four frames after the opening
  h.run_frames(30);
  for (const char* never : {"btn_gold2000", "btn_appmoresql", "obj_exit"}) EXPECT_TRUE(test::named(g(), never).empty()) << never;
  EXPECT_EQ(menu().game_s, 0);
  g().back_key();
  h.run_frames(1);
  EXPECT_EQ(test::natives(h), 0) << "no obj_exit on the game screen until an opening brings one";
}

TEST_F(Menu, OneExitQuestionStandsHoweverOftenTheMenuOpensAndOneBackPressAsksOnce) {
  for (int n = 1; n <= 3; ++n) {
    test::open_menu(h);
    tap_menu();
    EXPECT_EQ(test::named(g(), "obj_exit").size(), 1u) << "after opening " << n;
  }
  h.log().drain();
  g().back_key();
  h.run_frames(1);
  EXPECT_EQ(test::natives(h), 1);
  test::answer(h, 2);  // "No"
  h.run_frames(5);
  EXPECT_EQ(g().dialogs().current(), nullptr) << "no second question behind the first";
  EXPECT_EQ(g().room(), "room0");

  // "Rate" opens the store page once.
  g().back_key();
  h.run_frames(1);
  test::answer(h, 0);
  EXPECT_EQ(test::opened(h).size(), 1u);

  // While the menu is open the one question stands in its column and answers the back key.
  test::open_menu(h);
  Object& exit = test::the(g(), "obj_exit");
  EXPECT_TRUE(exit.active());
  EXPECT_DOUBLE_EQ(exit.y, g().room_height() * 0.5);
  h.log().drain();
  g().back_key();
  h.run_frames(1);
  EXPECT_EQ(test::natives(h), 1);
}

// Presses the phone's back key on a fresh log and lets one frame answer it.
void press_back(Harness& h) {
  h.log().drain();
  h.game().back_key();
  h.run_frames(1);
}

TEST(ExitQuestion, TheBackKeyAsksAndEachAnswerDoesItsOwn) {
  Harness h;
  test::started(h);
  test::enter(h, "room1");
  press_back(h);
  const Dialog* d = h.game().dialogs().current();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->kind, DialogKind::native);
  EXPECT_EQ(d->title, "Exit");
  EXPECT_EQ(d->text, "คุณต้องการออกจากเกมหรือไม่");
  EXPECT_EQ(d->buttons, (std::vector<std::string>{"Exit", "No", "Rate"}));
  test::answer(h, 2);  // "No"
  EXPECT_EQ(h.game().room(), "room1");
  EXPECT_TRUE(test::opened(h).empty());
  h.run_frames(10);
  EXPECT_EQ(test::natives(h), 1) << "asked once per press";

  h.game().back_key();
  h.run_frames(1);
  h.log().drain();
  test::answer(h, 1);  // "Exit": the leaving screen, its video, and the end 50 frames on
  EXPECT_EQ(h.game().room(), "room_exit");
  EXPECT_TRUE(h.log().contains("ad", "VIDEO"));
  h.run_frames(obj_out_ads::kWait - 1);
  EXPECT_FALSE(h.game().ended());
  h.run_frames(1);
  EXPECT_TRUE(h.game().ended());
}

TEST(ExitQuestion, ABackKeyWhileTheQuestionIsOpenDismissesItWithoutAReply) {
  Harness h;
  test::started(h);
  test::enter(h, "room1");
  press_back(h);
  ASSERT_NE(h.game().dialogs().current(), nullptr);
  h.game().back_key();  // the phone's dialog takes it: no second question stacks up behind
  h.run_frames(5);
  EXPECT_EQ(h.game().dialogs().current(), nullptr);
  EXPECT_EQ(test::natives(h), 1);
  EXPECT_EQ(h.game().room(), "room1");
  h.game().back_key();  // with nothing open, the next press asks again
  h.run_frames(1);
  EXPECT_EQ(test::natives(h), 2);
}

TEST(ExitQuestion, ARatingPromptReplyIsIgnored) {
  Harness h;
  test::started(h);
  save_write(h.ini(), "lv", 50);
  test::enter(h, "room0");  // the rating prompt asks, and stays up as the game moves home
  test::enter(h, "room1");
  ASSERT_EQ(h.game().dialogs().current()->buttons.size(), 2u);
  test::answer(h, 1);  // a "question2_result" with result 1, which would be "Exit" for obj_exit
  h.run_frames(5);
  EXPECT_EQ(h.game().room(), "room1");
}

// Where the back key asks, as the README's screen table says.
TEST(ExitQuestion, TheBackKeyAsksOnEveryScreenButTheGameTheLoadingAndTheLeavingScreens) {
  Harness h;
  test::started(h);
  struct Where {
    const char* room;
    bool asks;
  };
  for (Where w : {Where{"room_start", true}, Where{"room1", true}, Where{"room_map", true}, Where{"room3", true},
                  Where{"room_rank", true}, Where{"room_quiz", true}, Where{"room0", false}, Where{"room4", false},
                  Where{"room_exit", false}}) {
    SCOPED_TRACE(w.room);
    test::enter(h, w.room);
    press_back(h);
    EXPECT_EQ(test::natives(h), w.asks ? 1 : 0);
    if (w.asks) test::answer(h, 2);
  }
}

TEST(Leaving, Room2AsksExitNowOnlyWhenTheBackKeyWentDownInItsEntryFrame) {
  for (const char* reply : {"yes", "no", "none"}) {
    SCOPED_TRACE(reply);
    Harness h;
    h.launch_to("room1");
    Object& start = test::the(h.game(), "object9");
    const Bounds b = start.bounds();
    const double x = (b.left + b.right) / 2, y = (b.top + b.bottom) / 2;
    h.press(x, y);
    const bool back = std::string(reply) != "none";
    if (back) h.game().back_key();  // in the frame whose release enters room2
    h.release(x, y);
    ASSERT_EQ(h.game().room(), "room2");
    const Dialog* d = h.game().dialogs().current();
    if (!back) {
      EXPECT_EQ(d, nullptr);
      h.game().back_key();  // later presses on room2 are not looked at
      h.run_frames(1);
      EXPECT_EQ(h.game().dialogs().current(), nullptr);
      continue;
    }
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->kind, DialogKind::question);
    EXPECT_EQ(d->text, "Exit Now");
    h.game().dialogs().confirm(h.game(), std::string(reply) == "yes");
    h.run_frames(1);
    EXPECT_EQ(h.game().ended(), std::string(reply) == "yes");
    if (std::string(reply) == "no") {
      EXPECT_TRUE(h.run_until(60, [&] { return h.game().room() == "room_map"; }));
    }
  }
}

TEST(Leaving, TheQuitButtonEndsTheGameAtOnce) {
  Harness h;
  test::started(h);
  test::enter(h, "room3");
  Object& quit = test::the(h.game(), "btn_exit");
  EXPECT_EQ(quit.frame(), 0);
  h.press((quit.bounds().left + quit.bounds().right) / 2, quit.y);
  EXPECT_FALSE(h.game().ended());
  h.release((quit.bounds().left + quit.bounds().right) / 2, quit.y);
  EXPECT_TRUE(h.game().ended());
  EXPECT_EQ(test::sounds(h, "sound0"), 1) << "only the start button's click";
}

}  // namespace
}  // namespace q

namespace q {
namespace {

struct MenuLook : Menu {
  const DrawCall* text(const std::string& t) {
    for (const DrawCall& c : h.platform().renderer.last_frame())
      if (c.kind == DrawCall::Kind::text && c.text == t) return &c;
    return nullptr;
  }
  void open() {
    tap_menu();
    h.run_frames(obj_menu::kDelay + 1);
  }
};

TEST_F(MenuLook, OnTheDesktopTheNoteOnLeavingNamesEscapeAndOnAPhoneOnlyTheBackButton) {
  open();
  ASSERT_NE(text(obj_exit::kEscapeNote), nullptr);
  EXPECT_EQ(text(obj_exit::kBackNote), nullptr);
  tap_menu();
  h.platform().device.escape_key = false;
  open();
  EXPECT_NE(text(obj_exit::kBackNote), nullptr);
  EXPECT_EQ(text(obj_exit::kEscapeNote), nullptr);
}

TEST_F(MenuLook, TheTitleStandsClearOfTheFirstButtonAndTheRowsAreEvenlySpaced) {
  open();
  const DrawCall* title = text("เมนู");
  ASSERT_NE(title, nullptr);
  Object* first = g().find<btn_gold2000>();
  ASSERT_NE(first, nullptr);
  EXPECT_LE(title->y + 48 + 8, first->bounds().top);  // a label line is under 48 px
  // The four rows, centre to centre, as the menu places them.
  std::vector<double> ys;
  for (const char* name : {"btn_gold2000", "btn_facerank", "obj_exit", "btn_appmoresql"})
    for (Object* o : g().objects())
      if (o->name() == name && o->active()) ys.push_back(o->y);
  ASSERT_EQ(ys.size(), 4u);
  for (std::size_t i = 1; i < ys.size(); ++i) EXPECT_NEAR(ys[i] - ys[i - 1], ys[1] - ys[0], 0.5);
  // The note's plate is as tall as a button, so the gaps between rows look alike too.
  int plates = 0;
  const Object* exit = g().find<obj_exit>();
  for (const DrawCall& c : h.platform().renderer.last_frame())
    if (c.kind == DrawCall::Kind::round_rect && std::abs((c.y + c.y2) / 2 - exit->y) < 1)
      plates += std::abs((c.y2 - c.y) - (first->bounds().bottom - first->bounds().top)) < 12;
  EXPECT_EQ(plates, 1);
}

}  // namespace
}  // namespace q
