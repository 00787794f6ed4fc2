// Playing the board from a keyboard: typed letters press keys as a tap would, Backspace takes
// back the latest key, Return collects the completion banner.
#include <algorithm>

#include "puzzle_fixture.h"

namespace q::test {
namespace {

class Keyboard : public Puzzle {
 protected:
  void type(const std::string& text) {
    for (TypedKey& k : typed_keys(text)) g().key_typed(std::move(k));
    h().run_frames(1);
  }
  void press(TypedKey::Kind kind) {
    g().key_typed({kind, ""});
    h().run_frames(1);
  }
  std::vector<obj_key*> filled() {
    std::vector<obj_key*> out;
    for (obj_key* k : control().show)
      if (k->on == 1) out.push_back(k);
    return out;
  }
  // The first key in keyboard order that is at home with this text.
  obj_key* first_home(const std::string& text) {
    for (obj_key* k : control().show)
      if (k->on == 0 && k->key == text) return k;
    return nullptr;
  }
};

TEST_F(Keyboard, TypingTheEnglishAnswerSolvesTheBoardAndReturnCollectsTheBanner) {
  use({{"ฆ-ฌ-ฎ-ฏ-ฐ-", "Camel", "หนึ่ง#สอง#สาม"}, {"ฆ-ฌ-", "ox", "หนึ่ง#สอง#สาม"}});
  play(0, "en", 500);
  int clicks = sounds("sound0");
  std::vector<obj_key*> expected;
  for (obj_aws* s : slots())
    if (s->on == 0) {
      expected.push_back(first_home(s->key));
      ASSERT_NE(expected.back(), nullptr);
      type(s->key == "c" ? "C" : s->key);  // caps lock on for one letter: the same key
      EXPECT_EQ(expected.back()->on, 1) << s->key;
      EXPECT_EQ(s->keyword, s->key);
    }
  EXPECT_EQ(sounds("sound0") - clicks, int(expected.size()));  // each typed letter clicks as a tap does
  h().run_frames(1);
  ASSERT_NE(g().find<btn_win>(), nullptr);
  EXPECT_EQ(g().globals().ef, 0);

  press(TypedKey::Kind::enter);
  EXPECT_EQ(g().globals().ef, 1);
  EXPECT_EQ(g().find<btn_win>()->slide, 1);
  ASSERT_TRUE(h().run_until(200, [&] { return !g().find<btn_win>(); }));
  EXPECT_EQ(g().room(), "room0");
  EXPECT_DOUBLE_EQ(gold(), 530);
}

TEST_F(Keyboard, ARepeatedLetterPressesTheNextKeyAtHomeAndUnknownLettersDoNothing) {
  use({{"ฆ-ฌ-ฎ-ฏ-ฐ-", "eeeee", "หนึ่ง#สอง#สาม"}});
  play(0, "en", 500);
  obj_key* first = first_home("e");
  type("e");
  obj_key* second = first_home("e");
  ASSERT_NE(second, nullptr);
  type("e");
  EXPECT_EQ(first->on, 1);
  EXPECT_EQ(second->on, 1);
  EXPECT_NE(first, second);

  int clicks = sounds("sound0");
  std::vector<obj_key*> before = filled();
  for (const char* nothing : {"1", " ", "é", "ก"}) {
    if (first_home(nothing)) continue;  // a filler may carry it; then it is no test of this
    type(nothing);
  }
  EXPECT_EQ(filled(), before);
  EXPECT_EQ(sounds("sound0"), clicks);
}

TEST_F(Keyboard, AThaiCharacterPressesTheKeyThatIsExactlyItBeforeOneThatBeginsWithIt) {
  // None of these letters is a filler, so the keys are exactly the answer's.
  use({{"ฆ่-ฆ-ฌา-ฎ-", "", "หนึ่ง#สอง#สาม"}});
  play(0, "th", 500);
  auto key_of = [&](const std::string& unit) { return first_home(unit); };
  obj_key* tone = key_of("ฆ่");
  obj_key* plain = key_of("ฆ");
  obj_key* cluster = key_of("ฌา");
  ASSERT_TRUE(tone && plain && cluster);

  type("ฆ");
  EXPECT_EQ(plain->on, 1);
  EXPECT_EQ(tone->on, 0);
  type("ฆ");  // no plain key left at home: the one that begins with it
  EXPECT_EQ(tone->on, 1);
  type("ฌ");
  EXPECT_EQ(cluster->on, 1);
  type("ฑ");  // on no key
  EXPECT_EQ(filled().size(), 3u);
}

// Typing a cluster a character at a time, with its bare letter (or a shorter cluster) at
// home as well. ฎ-ฏ-ฐ pad each answer, so that three slots stand open (0, 2 and 4).
TEST_F(Keyboard, TypedCharactersBuildTheClusterEvenWithItsBareLetterAtHome) {
  struct Case {
    const char* what;
    std::string units, typed;
    std::vector<std::string> open_slots;  // what the open slots hold afterwards, in order
    std::vector<std::string> at_home;     // keys that must still be at home
  };
  const std::vector<Case> cases = {
      {"lower mark", "ฆ-ฆุ-", "ฆุ", {"ฆุ", "", ""}, {"ฆ"}},
      {"upper mark", "ฆ-ฆิ-", "ฆิ", {"ฆิ", "", ""}, {"ฆ"}},
      {"tone mark", "ฆ-ฆ่-", "ฆ่", {"ฆ่", "", ""}, {"ฆ"}},
      {"both, through the shorter cluster", "ฆ-ฆุ-ฆุ่-", "ฆุ่", {"ฆุ่", "", ""}, {"ฆ", "ฆุ"}},
      {"both, with no shorter cluster", "ฆ-ฆุ่-", "ฆุ่", {"ฆุ่", "", ""}, {"ฆ"}},
      {"both, then the next letter", "ฆ-ฆุ่-ฌ-", "ฆุ่ฌ", {"ฆุ่", "ฌ", ""}, {"ฆ"}},
      {"leading vowel", "เ-ฆ-", "เฆ", {"เ", "ฆ", ""}, {}},
      {"sara am after its letter", "ฆ-ำ-", "ฆำ", {"ฆ", "ำ", ""}, {}},
      {"sara am after a tone", "ฆ้-ำ-ฆ-", "ฆ้ำ", {"ฆ้", "ำ", ""}, {"ฆ"}},
      {"bare letter not at home", "ฆุ-ฌ-", "ฆุฌ", {"ฆุ", "ฌ", ""}, {}},
      {"bare letter not at home, both marks", "ฆุ่-ฌ-", "ฆุ่ฌ", {"ฆุ่", "ฌ", ""}, {}},
      {"the same letter twice", "ฆ-ฆ-", "ฆฆ", {"ฆ", "ฆ", ""}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    use({{c.units + "ฎ-ฏ-ฐ-", "", "หนึ่ง#สอง#สาม"}});
    play(0, "th", 500);
    type(c.typed);
    std::vector<std::string> open;
    for (obj_aws* s : slots())
      if (!s->key.empty()) open.push_back(s->keyword);
    EXPECT_EQ(open, c.open_slots);
    for (const std::string& home : c.at_home) EXPECT_NE(first_home(home), nullptr) << home;
    for (obj_key* k : control().show)  // every key in a slot stands where it belongs
      if (k->on == 1) {
        EXPECT_EQ(slots()[k->pos_key]->keyword, k->key);
      }
  }
}

TEST_F(Keyboard, EachKeyMovedByTypingClicksAndATapBetweenStartsAFreshCluster) {
  use({{"ฆ-ฆุ-ฎ-ฏ-ฐ-", "", "หนึ่ง#สอง#สาม"}});
  play(0, "th", 500);
  const int clicks = sounds("sound0");
  type("ฆ");
  type("ุ");  // ฆ goes home and ฆุ comes in: two presses more
  EXPECT_EQ(sounds("sound0") - clicks, 3);
  ASSERT_EQ(filled().size(), 1u);
  EXPECT_EQ(filled()[0]->key, "ฆุ");

  press(TypedKey::Kind::backspace);
  type("ฆ");
  h().tap(*first_home("ฎ"));  // a tap between the letter and its mark
  type("ุ");
  std::vector<std::string> in;
  for (obj_key* k : filled()) in.push_back(k->key);
  std::sort(in.begin(), in.end());
  EXPECT_EQ(in, (std::vector<std::string>{"ฆ", "ฎ"})) << "the mark alone presses nothing";
}

TEST_F(Keyboard, BackspaceSendsHomeTheKeyFilledLastWhetherTypedOrTapped) {
  use({{"ฆ-ฌ-ฎ-ฏ-ฐ-ณ-", "", "หนึ่ง#สอง#สาม"}});
  play(0, "th", 500);
  type("ฆ");
  obj_key* typed = filled().at(0);
  obj_key* tapped = first_home("ฎ");
  h().tap(*tapped);
  type("ฌ");
  obj_key* last = nullptr;
  for (obj_key* k : filled())
    if (k != typed && k != tapped) last = k;
  ASSERT_NE(last, nullptr);

  press(TypedKey::Kind::backspace);
  EXPECT_EQ(last->on, 0);
  EXPECT_DOUBLE_EQ(last->x, last->dx);
  press(TypedKey::Kind::backspace);
  EXPECT_EQ(tapped->on, 0);
  EXPECT_EQ(typed->on, 1);
  press(TypedKey::Kind::backspace);
  EXPECT_TRUE(filled().empty());
  int clicks = sounds("sound0");
  press(TypedKey::Kind::backspace);  // nothing left to take back: no press at all
  press(TypedKey::Kind::enter);      // and no banner to release
  EXPECT_EQ(sounds("sound0"), clicks);
}

TEST_F(Keyboard, AKeyTheHintPutInASlotIsTheLatestForBackspace) {
  use({{"ฆ-ฌ-ฎ-ฏ-ฐ-ณ-", "", "หนึ่ง#สอง#สาม"}});
  play(0, "th", 500);
  type("ฌ");
  tap_object<help1>();
  obj_key* hinted = nullptr;
  for (obj_key* k : filled())
    if (k->key != "ฌ") hinted = k;
  ASSERT_NE(hinted, nullptr);
  press(TypedKey::Kind::backspace);
  EXPECT_EQ(hinted->on, 0);
  EXPECT_EQ(filled().size(), 1u);
}

}  // namespace
}  // namespace q::test
