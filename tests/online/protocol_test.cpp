/*
 * Checks the text exchanged with the server, without a network: reply bodies are cut into lists
 * and request addresses are built from settings. A body is split at bars into pieces and each
 * piece at commas into a fixed number of fields, all laid end to end in one flat list. The result
 * functions put that reader behind a check of the request id and the transfer status. The address
 * tests compare whole strings, so a change in the order of keys or in the escaping shows up.
 */
#include <gtest/gtest.h>

#include "online/protocol.h"
#include "platform/base64.h"
#include "runtime/settings.h"

namespace q {
namespace {

using Pieces = std::vector<std::string>;

// A separator closes the piece before it, even an empty one, and what is left at the end counts
// only if it isn't empty. So "," gives one empty piece, ",," gives two and "" gives none.
TEST(Explode, KeepsEmptyPiecesButDropsATrailingOne) {
  struct Case {
    const char* text;
    Pieces pieces;
  };
  const Case cases[] = {
      {"a,b,c", {"a", "b", "c"}},   {"a,b,c,", {"a", "b", "c"}}, {",a,b,c", {"", "a", "b", "c"}},
      {"a,,c", {"a", "", "c"}},     {",", {""}},                 {"", {}},
      {",,", {"", ""}},             {"ก,ข", {"ก", "ข"}},
  };
  for (const auto& c : cases) EXPECT_EQ(gsString_Explode(c.text, ','), c.pieces) << c.text;
}

// Short pieces are padded with "" and extra fields are dropped, so piece n starts at n * fields.
// With two fields "a,b|c,d|e" gives six entries, the last one empty. An empty first piece still
// takes up one of the count, and a count of zero or less reads nothing.
TEST(ListReply, EachPieceGivesExactlyItsFieldCount) {
  struct Case {
    const char* body;
    int count, fields;
    Pieces entries;
  };
  const Case cases[] = {
      {"|a,1,x|b,2,y", 11, 3, {"", "", "", "a", "1", "x", "b", "2", "y"}},
      {"p|a,1", 11, 3, {"p", "", "", "a", "1", ""}},
      {"p|a,1,x,extra", 11, 3, {"p", "", "", "a", "1", "x"}},
      {"a,1,x|b,2,y|c,3,z", 2, 3, {"a", "1", "x", "b", "2", "y"}},
      {"", 11, 3, {}},
      {"no bar here", 11, 3, {"no bar here", "", ""}},
      {"a,b|c,d|e", 11, 2, {"a", "b", "c", "d", "e", ""}},
      {"a,b|c,d", 0, 3, {}},
      {"a,b|c,d", -5, 3, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(read_list_reply(c.body, c.count, c.fields), c.entries) << c.body;
}

// The last argument marks a body that was cut off. A piece without its closing bar may be
// incomplete even when it has all its fields, so it is left out.
TEST(ListReply, ACutBodyGivesOnlyThePiecesWhoseBarItHolds) {
  struct Case {
    const char* body;
    Pieces entries;
  };
  const Case cases[] = {
      {"a,1,x|b,2,y", {"a", "1", "x"}},  // "y" may have been "yvonne"
      {"a,1,x|b,2", {"a", "1", "x"}},    // and "2" the start of 250
      {"a,1,x|", {"a", "1", "x"}},
      {"|a,1,x|b", {"", "", "", "a", "1", "x"}},
      {"a,1,x", {}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(read_list_reply(c.body, 11, 3, true), c.entries) << c.body;
}

TEST(ListReply, TwentyPiecesReadWithElevenGiveThirtyThreeEntries) {
  std::string body;
  for (int i = 0; i < 20; ++i) body += "id" + std::to_string(i) + "," + std::to_string(i) + ",n|";
  auto entries = read_list_reply(body, 11, 3);
  ASSERT_EQ(entries.size(), 33u);
  // Piece 10 starts at 10 * 3 = 30 and is the eleventh and last one read.
  EXPECT_EQ(entries[30], "id10");
}

// The first member of a reply is the request id and the second the transfer status. A foreign id
// or a negative status returns false and leaves the old list as it was.
TEST(ListResult, OnlyTheCallersReplyWithASuccessfulTransferIsRead) {
  Pieces kept = {"old"};
  HttpReply other{7, 0, "", "|a,1,x"};
  EXPECT_FALSE(gsGet_List_Result(other, 3, 11, kept));
  HttpReply failed{3, -1, "", "|a,1,x"};
  EXPECT_FALSE(gsGet_List_Result(failed, 3, 11, kept));
  EXPECT_EQ(kept, Pieces{"old"});
  HttpReply mine{3, 500, "", "|a,1,x"};  // the HTTP code is not looked at
  EXPECT_TRUE(gsGet_List_Result(mine, 3, 11, kept));
  EXPECT_EQ(kept, (Pieces{"", "", "", "a", "1", "x"}));
  // The app list has two fields a piece: "c" is dropped and the lone "d" is padded.
  HttpReply apps{4, 200, "", "a,b,c|d"};
  EXPECT_TRUE(appGet_List_Result(apps, 4, 11, kept));
  EXPECT_EQ(kept, (Pieces{"a", "b", "d", ""}));
}

TEST(Addresses, EveryRequestIsBuiltExactly) {
  Settings s;
  s.set("base_address", "http://h.example");
  s.set("score_code", "abcdefg");
  s.set("quiz_code", "abcde1");
  // Base64 goes into the address as it is, with "+" and "=" not escaped; this name pins that down.
  const std::string name = "ก ~~~";  // its Base64 holds a "+"
  struct Case {
    std::string built, expected;
  };
  // Numbers are sent as the Base64 of their decimal text, so 57 becomes NTc=. An empty text keeps
  // its key with nothing after it.
  const Case cases[] = {
      {top_list_address(s, 11), "http://h.example/app/facebookscore/end.php?sCode=abcdefg&f=tr&l=11"},
      {score_save_address(s, "1234"), "http://h.example/app/facebookscore/save.php?fid=1234"},
      {score_save_address(s, ""), "http://h.example/app/facebookscore/save.php?fid="},
      {score_name_address(s, "1234", name, 0),
       "http://h.example/app/facebookscore/name.php?fid=1234&sCode=abcdefg&sScore=MA==&sUser=4LiBIH5+fg=="},
      {score_name_address(s, "1234", "", 57), "http://h.example/app/facebookscore/name.php?fid=1234&sCode=abcdefg&sScore=NTc=&sUser="},
      {avatar_address(s, "9f3a"), "http://h.example/app/facebookscore/avatar/9f3a.png"},
      {app_list_address(s, 5), "http://h.example/app/appmore/end.php?f=tr&l=5"},
      {quiz_address(s, "77", "ก", "", "b", "c"),
       "http://h.example/app/quiz_cre/name.php?fid=77&sCode=abcde1&sQuiz=4LiB&sBi1=&sBi2=Yg==&sBi3=Yw=="},
  };
  for (const auto& c : cases) EXPECT_EQ(c.built, c.expected);
}

// An outside id must stay one value: no new key, no other path, no other host.
TEST(Addresses, AnOutsideIdCannotLeaveItsValue) {
  Settings s;
  s.set("base_address", "http://h.example");
  const char* unsafe[] = {"1&sCode=x", "1?a=b", "1#frag", "a/b", "../../etc", "x@evil.example", "50%25", "1 2"};
  for (const char* id : unsafe) {
    std::string save = score_save_address(s, id);
    std::string value = save.substr(save.find("fid=") + 4);
    // "%" is not in the set because it begins an escape; that a raw "%" is escaped too is checked
    // at the end.
    EXPECT_EQ(value.find_first_of("&?#/@ "), std::string::npos) << save;
    // The id goes into the score's second request and the puzzle too: each keeps its keys.
    for (const std::string& later : {score_name_address(s, id, "n", 1), quiz_address(s, id, "a", "b", "c", "d")}) {
      std::string fid = later.substr(later.find("?fid=") + 5);
      // An unescaped "1&sCode=x" would be cut short at its own "&sCode=", and the comparison below
      // would then fail.
      fid = fid.substr(0, fid.find("&sCode="));
      EXPECT_EQ(fid, url_component(id)) << later;
      EXPECT_EQ(fid.find_first_of("&?#/@ "), std::string::npos) << later;
    }
    std::string avatar = avatar_address(s, id);
    std::string file = avatar.substr(std::string("http://h.example/app/facebookscore/avatar/").size());
    // "../../etc" keeps its dots but not its slashes, so it remains one file name.
    EXPECT_EQ(file.find_first_of("&?#/@ "), std::string::npos) << avatar;
    EXPECT_TRUE(file.ends_with(".png")) << avatar;  // one segment, never a ".." of its own
  }
  EXPECT_EQ(url_component("%"), "%25");
  EXPECT_EQ(url_component("1&a"), "1%26a");
  // These characters pass unchanged, so ordinary ids look the same in the address.
  EXPECT_EQ(url_component("AZaz09-._~"), "AZaz09-._~");
}

}  // namespace
}  // namespace q
