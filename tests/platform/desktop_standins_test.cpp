// The desktop stand-ins for the share sheet, the feed dialog and the game services, through
// their buttons, on real folders where they touch the disk.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "platform/desktop/feed_sheet.h"
#include "platform/desktop/game_services.h"
#include "platform/desktop/share_sheet.h"
#include "platform/headless/headless.h"
#include "platform/headless/recording_renderer.h"

namespace q {
namespace {

// Names a folder under the system's temporary one without creating it, so a test can leave it
// absent, create it, or put a file in its place. The tag keeps the folders of one run apart and
// the process id keeps runs apart.
class Folder {
 public:
  explicit Folder(const std::string& tag)
      : path((std::filesystem::temp_directory_path() / ("quillaro-standin-" + tag + "-" + std::to_string(getpid()))).string()) {
    // Clears what an earlier run with the same process id may have left; a path that does not
    // exist is no error here.
    std::filesystem::remove_all(path);
  }
  ~Folder() { std::filesystem::remove_all(path); }
  // A missing file reads as an empty string, so a comparison with real content fails instead of
  // throwing.
  std::string read(const std::string& name) const {
    std::ifstream in(path + "/" + name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string path;
};

// Presses a sheet's button by touching the middle of its box, as a player would.
template <class Sheet>
void touch_button(Sheet& s, const ActionSheet& view, int index) {
  auto boxes = view.button_boxes(640, 1136);
  // ASSERT leaves only this helper: the calling test goes on with the button unpressed. A negative
  // index turns into a huge unsigned number and is caught here as well.
  ASSERT_LT(std::size_t(index), boxes.size());
  s.touch((boxes[index].x1 + boxes[index].x2) / 2, (boxes[index].y1 + boxes[index].y2) / 2);
}

// The system's handler as the test scripts it: what was handed over, and how it went.
class ScriptedOpener : public os::Opener {
 public:
  // Starts nothing. It notes the address and stays at starting until the test sets now to opened
  // or failed, which stands for the system's answer.
  void open(const std::string& address) override {
    opened.push_back(address);
    now = State::starting;
  }
  State state() override { return now; }
  std::vector<std::string> opened;
  State now = State::idle;
};

// The sheet is built from the three members above it, and members are built in the order they are
// declared, so it has to stay last.
class ShareSheetTest : public ::testing::Test {
 protected:
  void SetUp() override { files.files["vantor0.png"] = "\x89PNG picture one"; }
  MemoryFiles files;
  ScriptedOpener opener;
  Folder pictures{"pictures"};
  DesktopShareSheet sheet{files, opener, "/data dir/quillaro", pictures.path};
};

TEST_F(ShareSheetTest, SaveToPicturesCopiesUnderANewNameAndNeverReplacesAnOlderPicture) {
  std::filesystem::create_directories(pictures.path);
  // The stream is a temporary and closes at the end of the statement, so the file is complete on
  // disk before the sheet looks for a free name. With number 1 taken, the first save gets 2 and
  // the second 3.
  std::ofstream(pictures.path + "/quillaro-share-1.png") << "older";
  for (const char* expect : {"quillaro-share-2.png", "quillaro-share-3.png"}) {
    sheet.share_image("vantor0.png", "");
    ASSERT_TRUE(sheet.open());
    // Button 0 saves to Pictures; in the tests below, 1 opens the image and 2 cancels.
    touch_button(sheet, sheet.sheet(), 0);
    EXPECT_FALSE(sheet.open());
    EXPECT_EQ(sheet.last_copy(), pictures.path + "/" + expect);
    EXPECT_EQ(pictures.read(expect), files.files["vantor0.png"]);
    // A result waits in the sheet until it is taken, and taking it clears it, so asking again does
    // not report the same share twice.
    auto done = sheet.take_finished();
    ASSERT_TRUE(done);
    EXPECT_TRUE(done->completed);
    EXPECT_EQ(done->activity, DesktopShareSheet::kSaveToPictures);
    EXPECT_EQ(done->activity_text, "Save to Pictures");
    EXPECT_FALSE(sheet.take_finished());  // once
  }
  EXPECT_EQ(pictures.read("quillaro-share-1.png"), "older");
}

TEST_F(ShareSheetTest, APictureThatCannotBeSavedKeepsTheSheetOpenAndReportsNothing) {
  // A plain file at this path makes both creating the folder and writing into it fail, whatever
  // rights the test runs with. Taking away permissions would not stop a run as root.
  std::ofstream(pictures.path) << "a file where the folder should be";
  sheet.share_image("vantor0.png", "");
  sheet.save_to_pictures();
  EXPECT_TRUE(sheet.open());
  EXPECT_FALSE(sheet.take_finished());
  sheet.cancel();
  std::filesystem::remove(pictures.path);
}

TEST_F(ShareSheetTest, OpenImageIsSharedOnlyOnceAProgramStartedAndCancelIsNotCompleted) {
  sheet.share_image("vantor0.png", "");
  touch_button(sheet, sheet.sheet(), 1);
  // The space becomes %20 while the slashes stay. The third slash is the start of the absolute
  // path, after an empty host.
  EXPECT_EQ(opener.opened, std::vector<std::string>{"file:///data%20dir/quillaro/vantor0.png"});
  sheet.tick();
  EXPECT_FALSE(sheet.take_finished()) << "nothing is reported while the handler starts";
  touch_button(sheet, sheet.sheet(), 0);  // no second way meanwhile
  // The save button was touched while the handler was starting; an empty last_copy shows the touch
  // saved nothing.
  EXPECT_TRUE(sheet.last_copy().empty());
  // The sheet learns of this only at its next tick, so the tick has to come before the result is
  // taken.
  opener.now = os::Opener::State::opened;
  sheet.tick();
  auto done = sheet.take_finished();
  ASSERT_TRUE(done);
  EXPECT_TRUE(done->completed);
  EXPECT_EQ(done->activity, DesktopShareSheet::kOpenImage);
  EXPECT_EQ(done->activity_text, "Open image");

  sheet.share_image("vantor0.png", "");
  touch_button(sheet, sheet.sheet(), 2);
  EXPECT_FALSE(sheet.open());
  // Cancelling leaves a result too, marked as not completed, so the caller can tell that the sheet
  // is done with.
  done = sheet.take_finished();
  ASSERT_TRUE(done);
  EXPECT_FALSE(done->completed);
}

TEST_F(ShareSheetTest, WhenNoProgramCouldOpenThePictureNothingIsReportedAsShared) {
  sheet.share_image("vantor0.png", "");
  touch_button(sheet, sheet.sheet(), 1);
  opener.now = os::Opener::State::failed;
  // Several ticks, so that a failure wrongly turned into a result on a later frame would be
  // noticed too.
  for (int i = 0; i < 5; ++i) sheet.tick();
  EXPECT_FALSE(sheet.take_finished());
  EXPECT_TRUE(sheet.open()) << "the sheet stays for another way";
  EXPECT_EQ(sheet.sheet().lines.back(), "No program could open the picture. Try another way.");
  touch_button(sheet, sheet.sheet(), 2);
  auto done = sheet.take_finished();
  ASSERT_TRUE(done);
  EXPECT_FALSE(done->completed);
}

// A data folder given with ".." (say --save-dir ../saves) must still open: the system refuses
// such an address, and the sheet would report a picture opened that never was.
TEST_F(ShareSheetTest, OpenImageNamesThePictureWithoutDotDotWhateverTheDataFolderHolds) {
  // A second sheet on the same files and opener. "old/.." cancels out, so its address must equal
  // the one the fixture's sheet gives for /data dir/quillaro.
  DesktopShareSheet roundabout{files, opener, "/data dir/old/../quillaro", pictures.path};
  roundabout.share_image("vantor0.png", "");
  touch_button(roundabout, roundabout.sheet(), 1);
  EXPECT_EQ(opener.opened, std::vector<std::string>{"file:///data%20dir/quillaro/vantor0.png"});
}

// The real handler's exit decides: success opens, an error or a missing program fails, and one
// that keeps running (a viewer in its foreground) has opened once the patience runs out.
TEST(XdgOpener, FollowsTheHandlersExitWithoutWaitingForIt) {
  using State = os::Opener::State;
  Folder bin{"bin"};
  std::filesystem::create_directories(bin.path);
  const std::string lingers = bin.path + "/lingers";
  // Sleeps for 2 seconds, longer than both the opener's patience of 300 ms and the 1500 ms allowed
  // below, so waiting for this script to exit would fail the test. The temporary stream is closed
  // before the script is run; Linux refuses to execute a file still open for writing.
  std::ofstream(lingers) << "#!/bin/sh\nsleep 2\n";
  // A file written through a stream has no execute permission, and without it this case would fail
  // to start instead of lingering.
  std::filesystem::permissions(lingers, std::filesystem::perms::owner_all);
  struct Case {
    std::string program;
    State expect;
  } cases[] = {{"true", State::opened}, {"false", State::failed}, {bin.path + "/absent", State::failed}, {lingers, State::opened}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    os::XdgOpener opener(c.program, std::chrono::milliseconds(300));
    EXPECT_EQ(opener.state(), State::idle);
    const auto start = std::chrono::steady_clock::now();
    opener.open("file:///x.png");
    State s = opener.state();
    // Asks every 10 ms until the state settles. The 5 second limit only keeps the test from
    // hanging; the check on elapsed time below is the strict one.
    while (s == State::starting && std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      s = opener.state();
    }
    EXPECT_EQ(s, c.expect);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500)) << "never waits for the viewer";
  }
}

// Every text a sheet draws in one frame.
std::string drawn_texts(Overlay& sheet) {
  RecordingRenderer r;
  r.begin_frame(kBlack);
  sheet.draw(r, 640, 1136);
  r.end_frame();
  std::string out;
  // Each text ends in a newline, so a search for "Post\n" matches only where a text ends in that
  // word, not where one merely contains it.
  for (const DrawCall* c : r.texts()) out += c->text + "\n";
  return out;
}

TEST_F(ShareSheetTest, TheSheetShowsAThumbnailOfThePictureAndNeverItsFileName) {
  // Begins with the full eight-byte PNG signature, where the fixture's picture has only the first
  // four bytes of it.
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "rest of the picture";
  files.files["vantor0.png"] = png;
  sheet.share_image("vantor0.png", "");
  RecordingRenderer r;
  r.begin_frame(kBlack);
  sheet.draw(r, 640, 1136);
  r.end_frame();
  auto thumbs = r.sprites(DesktopShareSheet::kThumbnail);
  ASSERT_EQ(thumbs.size(), 1u);
  sheet::Box t = sheet.thumbnail_box(640, 1136), card = sheet.sheet().card_box(640, 1136);
  // Compares the proportions, about 0.563 wide for 1 high, and not the size, so the thumbnail may
  // be scaled but not stretched.
  EXPECT_DOUBLE_EQ(thumbs[0]->sprite.width / thumbs[0]->sprite.height, 640.0 / 1136);
  EXPECT_GE(t.y1, card.y1);
  EXPECT_LT(t.y2, sheet.sheet().button_boxes(640, 1136).front().y1);  // above the buttons
  for (const DrawCall* c : r.texts()) EXPECT_EQ(c->text.find("vantor"), std::string::npos) << c->text;
  // A failed save says so in the player's words, still without a path.
  std::ofstream(pictures.path) << "a file where the folder should be";
  // Set before the save, so the failure message and the title are both expected in Thai.
  sheet.language.thai = [] { return true; };
  sheet.save_to_pictures();
  std::string shown = drawn_texts(sheet);
  EXPECT_NE(shown.find("บันทึกรูปลงโฟลเดอร์รูปภาพไม่ได้"), std::string::npos) << shown;
  EXPECT_NE(shown.find("แชร์รูปภาพ"), std::string::npos);
  EXPECT_EQ(shown.find(pictures.path), std::string::npos);
  EXPECT_EQ(shown.find("Cancel"), std::string::npos);
  std::filesystem::remove(pictures.path);
}

TEST(FeedSheet, PreviewsThePostWithoutAddressesAndNeitherButtonSendsAnything) {
  DesktopFeedSheet feed;
  const std::map<std::string, std::string> post = {{"picture", "http://p.example/pic.png"},
                                                   {"link", "https://s.example/details?id=a.b"},
                                                   {"name", "Play!"},
                                                   {"caption", "https://s.example/store/apps/details?id=a.b"},
                                                   {"description", "I just scored 0 points"}};
  feed.show(post);
  ASSERT_TRUE(feed.open());
  std::string shown = drawn_texts(feed);
  for (const char* expect : {"Play!", "I just scored 0 points", "S.EXAMPLE", "Post\n", "Cancel\n"})
    EXPECT_NE(shown.find(expect), std::string::npos) << expect << " in\n" << shown;
  // The picture, link and caption all hold "://", so this one search covers the three of them.
  // Only the site's name, S.EXAMPLE, may remain.
  EXPECT_EQ(shown.find("://"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("details?id"), std::string::npos) << shown;
  RecordingRenderer r;
  r.begin_frame(kBlack);
  feed.draw(r, 640, 1136);
  r.end_frame();
  ASSERT_EQ(r.sprites(DesktopFeedSheet::kPicture).size(), 1u);  // the post's picture
  touch_button(feed, feed.sheet(), 0);
  EXPECT_FALSE(feed.open());
  EXPECT_EQ(feed.posts(), 1);
  feed.language.thai = [] { return true; };
  feed.show(post);
  shown = drawn_texts(feed);
  EXPECT_NE(shown.find("โพสต์\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("ยกเลิก\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Play!"), std::string::npos);  // the post itself is as it was written
  touch_button(feed, feed.sheet(), 1);
  EXPECT_FALSE(feed.open());
  // Still one from the first round: button 1 closes the sheet without counting a post.
  EXPECT_EQ(feed.posts(), 1);
}

// What a text is made from: its words and everything of its style but colour and alpha.
std::string shape_of(std::string_view text, const TextStyle& s) {
  // The bars keep neighbouring numbers apart: 1 then 23 must not read like 12 then 3. The text
  // goes last because it may hold a bar itself.
  std::ostringstream o;
  o << s.font << '|' << int(s.halign) << '|' << s.line_sep << '|' << s.wrap_width << '|' << s.clip_width << '|'
    << s.clip_start << '|' << text;
  return o.str();
}

// The texts a closed sheet warms ahead, frame after frame.
class AheadTexts : public RecordingRenderer {
 public:
  // Keeps the shape instead of preparing the text, in the same form as drawn_shapes, so that
  // warmed and drawn sets can be compared directly.
  void warm_text(std::string_view text, const TextStyle& style) override { warmed.insert(shape_of(text, style)); }
  std::set<std::string> ahead(Overlay& sheet, int frames = 3) {
    // Each call starts from an empty set, so a second call that returns nothing shows the sheet
    // did not warm again. Repeats within one call are merged by the set and go unseen.
    warmed.clear();
    TextsAhead into(*this);
    for (int i = 0; i < frames; ++i) sheet.draw_ahead(into, 640, 1136);
    return warmed;
  }
  std::set<std::string> warmed;
};

std::set<std::string> drawn_shapes(Overlay& sheet) {
  RecordingRenderer r;
  r.begin_frame(kBlack);
  sheet.draw(r, 640, 1136);
  r.end_frame();
  std::set<std::string> out;
  for (const DrawCall* c : r.texts()) out.insert(shape_of(c->text, c->style));
  return out;
}

// A sheet told it may open soon warms, once in each language it is seen in, exactly the texts
// it then draws on opening: any other would be made in the frame of the tap.
TEST_F(ShareSheetTest, TheSheetWarmsTheTextsItOpensWithOnceItIsExpected) {
  AheadTexts r;
  EXPECT_TRUE(r.ahead(sheet).empty()) << "nothing before a share is expected";
  sheet.expect_share();
  std::set<std::string> english = r.ahead(sheet);
  EXPECT_FALSE(english.empty());
  EXPECT_TRUE(r.ahead(sheet).empty()) << "once";
  sheet.share_image("vantor0.png", "");
  // Set equality checks both directions: a text drawn but not warmed fails, and so does one warmed
  // but not drawn.
  EXPECT_EQ(drawn_shapes(sheet), english);
  sheet.cancel();
  sheet.language.thai = [] { return true; };
  // There is no second expect_share: the expectation outlives the opening and the cancel, and the
  // change of language alone brings a new round of warming.
  std::set<std::string> warmed = r.ahead(sheet);
  sheet.share_image("vantor0.png", "");
  EXPECT_EQ(drawn_shapes(sheet), warmed);
  EXPECT_NE(warmed, english);
}

TEST(FeedSheet, TheSheetWarmsThePostItIsToldOfOnceInEachLanguage) {
  const std::map<std::string, std::string> post = {{"link", "https://s.example/details?id=a.b"},
                                                   {"name", "Play!"},
                                                   {"description", "I just scored 0 points"}};
  DesktopFeedSheet feed;
  AheadTexts r;
  EXPECT_TRUE(r.ahead(feed).empty());
  // Unlike the share sheet, this one needs the post itself in advance, because the post's words
  // are among the texts it draws.
  feed.expect(post);
  std::set<std::string> english = r.ahead(feed);
  EXPECT_TRUE(r.ahead(feed).empty());
  feed.show(post);
  EXPECT_EQ(drawn_shapes(feed), english);
  feed.cancel();
  feed.language.thai = [] { return true; };
  std::set<std::string> thai = r.ahead(feed);
  feed.show(post);
  EXPECT_EQ(drawn_shapes(feed), thai);
  EXPECT_NE(thai, english);
}

TEST(FeedSheet, NamesTheSiteOfAnAddress) {
  // The scheme is dropped, the rest is cut at the first slash or question mark, and the letters
  // are raised. An address without a scheme is taken from its start, and an empty one stays empty.
  EXPECT_EQ(site_of("https://play.google.example/store/apps/details?id=x"), "PLAY.GOOGLE.EXAMPLE");
  EXPECT_EQ(site_of("http://a.example?x=1"), "A.EXAMPLE");
  EXPECT_EQ(site_of("plain.example"), "PLAIN.EXAMPLE");
  EXPECT_EQ(site_of(""), "");
}

TEST(DesktopGameServicesTest, SigningInTakesTheSheetsButtonAndIsRememberedInTheDataFolder) {
  MemoryFiles files;
  DesktopGameServices gs(files);
  EXPECT_FALSE(gs.signed_in());
  EXPECT_TRUE(gs.available());
  gs.sign_in();
  ASSERT_TRUE(gs.open());
  EXPECT_FALSE(gs.signed_in());  // not before the player says so
  touch_button(gs, gs.sheet(), 1);  // Cancel
  EXPECT_FALSE(gs.open());
  EXPECT_FALSE(gs.signed_in());
  gs.sign_in();
  touch_button(gs, gs.sheet(), 0);
  EXPECT_TRUE(gs.signed_in());
  // A second object on the same files stands in for the next start of the game. The first one is
  // still alive, so the sign-in must have been stored at the tap and not on destruction.
  DesktopGameServices again(files);
  EXPECT_TRUE(again.signed_in());
}

TEST(DesktopGameServicesTest, TheLeaderboardShowsThePlayersStateAndBestLevelAndNoDevelopersSwitch) {
  MemoryFiles files;
  DesktopGameServices gs(files);
  gs.show_leaderboards();
  EXPECT_EQ(gs.sheet().lines, (std::vector<std::string>{"Not signed in", "No level posted yet"}));
  EXPECT_EQ(gs.sheet().buttons, (std::vector<std::string>{"Close", "Sign in"}));
  // Here button 1 signs in, because Close comes first; on the sheet that sign_in opens it is
  // button 0.
  touch_button(gs, gs.sheet(), 1);  // sign in from the leaderboard
  EXPECT_TRUE(gs.signed_in());
  // The best goes from 12 to 40 and stays there when 25 arrives, so the highest score is kept and
  // not the latest.
  gs.post_score("top", 12);
  gs.post_score("top", 40);
  gs.post_score("top", 25);
  EXPECT_EQ(gs.best("top"), 40);
  gs.show_leaderboards();
  EXPECT_EQ(gs.sheet().lines, (std::vector<std::string>{"Signed in", "Your best level: 40"}));
  EXPECT_EQ(gs.sheet().buttons, (std::vector<std::string>{"Close"}));
  gs.language.thai = [] { return true; };
  std::string shown = drawn_texts(gs);
  EXPECT_NE(shown.find("ด่านที่ดีที่สุดของคุณ: 40"), std::string::npos) << shown;
  EXPECT_NE(shown.find("ปิด"), std::string::npos) << shown;
  // The first letter is left out so that "Available", "available" and "Unavailable" are all found
  // by this case-sensitive search.
  for (const char* dev : {"vailable", "Sign out", "Make"}) EXPECT_EQ(shown.find(dev), std::string::npos) << dev;
  // Availability is the developer's: set from outside the sheet, and it still holds.
  gs.set_available(false);
  // 99 would beat the best of 40, so an unchanged 40 shows that a score posted while unavailable
  // is dropped.
  gs.post_score("top", 99);
  EXPECT_EQ(gs.best("top"), 40);
  touch_button(gs, gs.sheet(), 0);  // close
  EXPECT_FALSE(gs.open());
}

}  // namespace
}  // namespace q
