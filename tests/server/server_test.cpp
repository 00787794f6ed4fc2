// The score server as the game meets it: a real process on a free port, real HTTP, and the
// same cases against SQLite and PostgreSQL.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <boost/asio.hpp>

#include <atomic>
#include <cstdlib>
#include <map>
#include <regex>

#include "tests/server/fixture.h"

namespace q::test {
namespace {

namespace net = boost::asio;
namespace http = boost::beast::http;
using tcp = net::ip::tcp;

TEST_P(ServerTest, TopListOrdersByBestScoreThenByWhoReachedItFirst) {
  start();
  // The l parameter counts pieces, with the header as the first: 11 allows ten rows, 3 gives the
  // header and two rows, 1 the header alone and 0 an empty body. Rows follow the header, joined by
  // "|".
  EXPECT_EQ(get(top_target(11)).body, "id,score,name") << "piece 0 is a header no row shows";
  submit("100", 5, "Ann");
  submit("200", 7, "Ben");
  submit("300", 5, "Cat");
  submit("400", 7, "Dan");
  // Ben and Dan tie on 7, Ann and Cat on 5; within a tie the one who got there first stands
  // higher, here the order of the submit calls.
  EXPECT_EQ(get(top_target(11)).body, "id,score,name|200,7,Ben|400,7,Dan|100,5,Ann|300,5,Cat");
  submit("100", 3, "Ann B");  // a lower score keeps the best but takes the new name
  submit("100", 5, "Ann B");  // the same score again leaves Ann where she reached it, ahead of Cat
  EXPECT_EQ(get(top_target(11)).body, "id,score,name|200,7,Ben|400,7,Dan|100,5,Ann B|300,5,Cat");
  EXPECT_EQ(get(top_target(3)).body, "id,score,name|200,7,Ben|400,7,Dan");
  EXPECT_EQ(get(top_target(1)).body, "id,score,name");
  EXPECT_EQ(get(top_target(0)).body, "");
  // Cat overtakes everyone; the cached list must not hide it.
  submit("300", 8, "Cat");
  // The list with l=11 was fetched just before, so a reply served from that copy without a check
  // would still show Ben on top.
  EXPECT_EQ(get(top_target(3)).body, "id,score,name|300,8,Cat|200,7,Ben");
  // save.php registers a player without a score: no row until a score arrives.
  EXPECT_EQ(get("/app/facebookscore/save.php?fid=500").status, 200);
  EXPECT_EQ(get(top_target(11)).body.find("500,"), std::string::npos);
}

// One connection stays on one worker, which keeps its own view of the list and sends it
// without copying: what it sends must still follow every change.
TEST_P(ServerTest, AKeptConnectionSeesTheListChangeWithNewBestsAndModeration) {
  start({"--hold-first", "0"});
  submit("1", 30, "Ann");
  submit("2", 20, "Ben");
  net::io_context ioc;
  boost::beast::tcp_stream kept(ioc);
  kept.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), server_->port()));
  // Shared by the calls of ask: a read may take in bytes past the end of one reply, and they have
  // to be there for the next read on this connection.
  boost::beast::flat_buffer buf;
  auto ask = [&](http::verb verb, int l) {
    http::request<http::empty_body> req{verb, top_target(l), 11};
    req.set(http::field::host, "x");
    http::write(kept, req);
    http::response_parser<http::string_body> p;
    // A HEAD reply carries the Content-Length of a body that is not sent. Without skip, set before
    // the read begins, the parser would wait for those bytes and the call would hang until the
    // connection closed.
    p.skip(verb == http::verb::head);
    http::read(kept, buf, p);
    return p.release();
  };
  auto first = ask(http::verb::get, 11);
  EXPECT_EQ(first.body(), "id,score,name|1,30,Ann|2,20,Ben");
  EXPECT_TRUE(std::regex_match(std::string(first[http::field::date]),
                               std::regex(R"([A-Z][a-z]{2}, \d\d [A-Z][a-z]{2} \d{4} \d\d:\d\d:\d\d GMT)")))
      << first[http::field::date];
  submit("3", 40, "Cat");  // on another connection, maybe another worker
  EXPECT_EQ(ask(http::verb::get, 11).body(), "id,score,name|3,40,Cat|1,30,Ann|2,20,Ben");
  EXPECT_EQ(ask(http::verb::get, 3).body(), "id,score,name|3,40,Cat|1,30,Ann");
  auto head = ask(http::verb::head, 3);
  // The length has to be that of the body a GET with the same l would bring: 13 bytes of header
  // and two rows of 9, so 31.
  EXPECT_EQ(head[http::field::content_length], std::to_string(std::string("id,score,name|3,40,Cat|1,30,Ann").size()));
  submit("1", 30, "Ann B");  // a new name, the same standing
  // The rename changes a row below the first, so the list cut at l=2 stays the same while the one
  // at l=11 has to show "Ann B". Both lengths are asked on the kept connection, so a view
  // refreshed for one length alone would show up.
  EXPECT_EQ(ask(http::verb::get, 2).body(), "id,score,name|3,40,Cat");
  EXPECT_EQ(ask(http::verb::get, 11).body(), "id,score,name|3,40,Cat|1,30,Ann B|2,20,Ben");
  // The ban is made by a separate run of the server program that is given the database, not the
  // running server's port. The server can learn of it just by reading the database again, hence
  // the wait below instead of an immediate check.
  ASSERT_EQ(run_server_command({"moderate", "--db", db_, "ban", "3"}).status, 0);
  std::string body;  // the database's list is read back twice a second
  // Polls for up to 40 times 100 ms, 4 seconds, against a read-back every half second, and stops
  // at the first match. The check after the loop reports the last body if the time runs out.
  for (int i = 0; i < 40 && body != "id,score,name|1,30,Ann B|2,20,Ben"; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    body = ask(http::verb::get, 11).body();
  }
  EXPECT_EQ(body, "id,score,name|1,30,Ann B|2,20,Ben");
  EXPECT_EQ(first.body(), "id,score,name|1,30,Ann|2,20,Ben") << "a reply already read is the client's own";
}

TEST_P(ServerTest, SubmissionsRacingForOnePlayerKeepTheBest) {
  // The check on acked below wants 40 replies of 200, so the score rate is set far above the 40
  // requests sent for this one player.
  start({"--score-rate", "1000", "--threads", "4", "--hold-rise", "0", "--hold-first", "0"});
  std::vector<std::thread> senders;
  std::atomic<int> acked{0};
  for (int t = 0; t < 8; ++t)
    senders.emplace_back([&, t] {
      for (int k = 0; k < 5; ++k) {
        // Within one thread the levels rise by 168 (8 * 21) a step, but the threads interleave, so
        // lower levels can arrive after higher ones. For k=4 and t=7 the level is 1 + 39 * 21 =
        // 820; for k=0 and t=0 it is 1.
        int level = 1 + (k * 8 + t) * 21;  // 40 different levels, 820 the best
        // http_get builds its own io_context and connection at each call, so the threads share
        // nothing on the client side but the atomic counter.
        if (http_get(server_->port(), score_target("7", level, "Racer")).status == 200) ++acked;
      }
    });
  // The joins come before the counter and the list are read, so both checks see the result of the
  // finished race.
  for (auto& s : senders) s.join();
  // A score below the current best is acknowledged with 200 too; it just must not replace the
  // best.
  EXPECT_EQ(acked, 40);
  EXPECT_EQ(get(top_target(11)).body, "id,score,name|7,820,Racer");
}

TEST_P(ServerTest, GameRequestFormsArriveIntact) {
  start({"--hold-first", "0"});
  // A Thai name whose Base64 holds "+", "/" and "=", sent raw as the game sends it.
  const std::string thai = "฿สมชาย ใจดี";
  // These three checks guard the test's own data: with a name whose Base64 lacked one of the
  // characters, the test would pass without having tried it.
  ASSERT_NE(b64(thai).find('+'), std::string::npos);
  ASSERT_NE(b64(thai).find('/'), std::string::npos);
  ASSERT_NE(b64(thai).find('='), std::string::npos);
  // 0 and 841 are the ends of the accepted range; the refusals test sends -1 and 842 and expects
  // 400 for both.
  for (int level : {0, 7, 841}) {
    // Gives a different player for each level (100, 107 and 941), so no submission is measured
    // against an earlier best.
    std::string fid = std::to_string(100 + level);
    submit(fid, level, thai);
    // The leading "|" ties the match to the start of a row, as in "|107,7," and the name; without
    // it the id could match the tail of a longer one.
    EXPECT_NE(get(top_target(11)).body.find("|" + fid + "," + std::to_string(level) + "," + thai),
              std::string::npos) << level;
  }
  // Percent escapes are decoded ("%37%38" is "78"); "+" is never a space.
  EXPECT_EQ(get("/app/facebookscore/name.php?fid=%37%38&sCode=" + kScoreCode + "&sScore=" + b64("4") +
                "&sUser=" + b64("a b")).status, 200);
  EXPECT_NE(get(top_target(11)).body.find("78,4,a b"), std::string::npos);
}

TEST_P(ServerTest, NamesCannotBreakTheListFormat) {
  start();
  // The literal is split because a hex escape takes in all hex digits that follow: "\x01e" would
  // be one escape, and so would "\x85f". The bytes C2 85 are U+0085, a control character outside
  // ASCII, and what is left of the name is "abcdef".
  submit("1", 10, "a|b,c\td\x01" "e\xC2\x85" "f");  // the list separators and control characters go
  submit("2", 9, std::string(100, 'x'));
  std::string thai70;
  // Each of these letters takes three bytes in UTF-8, so this name shows whether the length limit
  // counts characters or bytes.
  for (int i = 0; i < 70; ++i) thai70 += "ก";
  submit("3", 8, thai70);
  // Line and paragraph separators, bidi embeddings, overrides and isolates, and U+FEFF go;
  // the zero-width joiner inside an emoji stays.
  submit("4", 7, "a\u2028b\u2029c\u202Ad\u202Ee\u2066f\u2069g\uFEFFh\U0001F469\u200D\U0001F4BB");
  // The limit is 64 characters: 100 letters x become 64, and the 70 Thai letters become 64, which
  // is 64 * 3 = 192 bytes. A limit in bytes would cut the Thai name at about a third of that.
  EXPECT_EQ(get(top_target(11)).body, "id,score,name|1,10,abcdef|2,9," + std::string(64, 'x') + "|3,8," +
                                          thai70.substr(0, 64 * 3) + "|4,7,abcdefgh\U0001F469\u200D\U0001F4BB");
}

TEST_P(ServerTest, RefusalsAreClearAndStoreNothing) {
  start();
  const std::string ok_score = "&sScore=" + b64("5") + "&sUser=" + b64("Eve");
  const std::string name_php = "/app/facebookscore/name.php?";
  // One request and the status it must get. The target goes out as written, so a case can hold
  // broken Base64 or a torn escape that a URL builder would have repaired.
  struct Case {
    std::string target;
    int status;
  };
  // Most cases spoil one thing in an otherwise good request, so the status points at that check.
  // The quiz address refuses the score code: the two are not interchangeable. "NR==" decodes to
  // the same "5" as "NQ==", but its unused low bits are not zero. FF FE is not UTF-8, ED A0 80
  // encodes a surrogate and C0 AF is an overlong "/", so strict UTF-8 decoding rejects the three.
  // A new case should keep to one fault, or it may pass for the wrong reason.
  const std::vector<Case> cases = {
      {name_php + "fid=9&sCode=wrongcd" + ok_score, 403},
      {name_php + "fid=9" + ok_score, 403},
      {"/app/facebookscore/end.php?sCode=nope&f=tr&l=11", 403},
      {"/app/quiz_cre/name.php?fid=9&sCode=" + kScoreCode + "&sQuiz=" + b64("a") + "&sBi1=&sBi2=&sBi3=", 403},
      {name_php + "fid=&sCode=" + kScoreCode + ok_score, 400},
      {name_php + "fid=12a&sCode=" + kScoreCode + ok_score, 400},
      {name_php + "fid=" + std::string(33, '1') + "&sCode=" + kScoreCode + ok_score, 400},
      {name_php + "fid=9&sCode=" + kScoreCode + "&sScore=" + b64("842") + "&sUser=" + b64("Eve"), 400},
      {name_php + "fid=9&sCode=" + kScoreCode + "&sScore=" + b64("-1") + "&sUser=" + b64("Eve"), 400},
      {name_php + "fid=9&sCode=" + kScoreCode + "&sScore=" + b64("5.0") + "&sUser=" + b64("Eve"), 400},
      {name_php + "fid=9&sCode=" + kScoreCode + "&sScore=" + b64("") + "&sUser=" + b64("Eve"), 400},
      {name_php + "fid=9&sCode=" + kScoreCode + "&sScore=5&sUser=" + b64("Eve"), 400},        // not Base64
      {name_php + "fid=9&sCode=" + kScoreCode + "&sScore=NR==&sUser=" + b64("Eve"), 400},     // loose padding bits
      {name_php + "fid=9&sCode=" + kScoreCode + "&sScore=NQ&sUser=" + b64("Eve"), 400},       // padding missing
      {name_php + "fid=9&sCode=" + kScoreCode + "&sScore=" + b64("5") + "&sUser=" + b64("\xFF\xFE"), 400},
      {name_php + "fid=9&sCode=" + kScoreCode + "&sScore=" + b64("5") + "&sUser=" + b64("\xED\xA0\x80"), 400},
      {name_php + "fid=9&sCode=" + kScoreCode + "&sScore=" + b64("5") + "&sUser=RXZl%2", 400},  // torn escape
      {name_php + "fid=9&fid=10&sCode=" + kScoreCode + ok_score, 400},                        // two ids
      {name_php + "fid=9&sCode=" + kScoreCode + "&sScore=" + b64("5"), 400},                  // no name
      {"/app/facebookscore/end.php?sCode=" + kScoreCode + "&f=tr&l=1001", 400},
      {"/app/facebookscore/end.php?sCode=" + kScoreCode + "&f=tr", 400},
      {"/app/quiz_cre/name.php?fid=9&sCode=" + kQuizCode + "&sQuiz=" + b64("\xC0\xAF") + "&sBi1=&sBi2=&sBi3=", 400},
      {"/app/quiz_cre/name.php?fid=x&sCode=" + kQuizCode + "&sQuiz=" + b64("a") + "&sBi1=&sBi2=&sBi3=", 400},
      {"/app/quiz_cre/name.php?fid=9&sCode=" + kQuizCode + "&sQuiz=" + b64("a") + "&sBi1=&sBi2=", 400},
      {"/app/facebookscore/avatar/abc.png", 404},
      {"/app/facebookscore/avatar/.png", 404},
      {"/index.php", 404},
  };
  for (const auto& c : cases) {
    auto r = get(c.target);
    EXPECT_EQ(r.status, c.status) << c.target;
    // A refusal for the code must give no explanation in its body; for the other statuses the body
    // is left open.
    if (c.status == 403) {
      EXPECT_EQ(r.body, "") << c.target;
    }
  }
  // Read after the last case, so a request that was refused but had already written something
  // would show here, as a row in the list or as a line of puzzles.
  EXPECT_EQ(get(top_target(11)).body, "id,score,name");
  EXPECT_EQ(puzzles_output({"--db", db_}), "");
}

TEST_P(ServerTest, SqlInTextFieldsIsStoredAsText) {
  start();
  const std::vector<std::string> attacks = {
      "'); DROP TABLE players;--", "Robert\"; DELETE FROM puzzles; --", "x' OR '1'='1", "$1 \\x00 %s",
      "1; UPDATE players SET best=841"};
  int fid = 1;
  // The ids run from 1 to 5 and the score is 3 for each, so the rows differ by name and id and a
  // name that changed the best scores would break the search for ",3,".
  for (const auto& a : attacks) submit(std::to_string(fid++), 3, a);
  auto body = get(top_target(11)).body;
  // The names lose only their "," (a list separator); everything else comes back unchanged.
  for (const auto& a : attacks) {
    // None of the five strings holds a comma, so shown equals the original; the loop keeps the
    // expectation right for a string that has one.
    std::string shown;
    for (char c : a)
      if (c != ',') shown += c;
    EXPECT_NE(body.find(",3," + shown), std::string::npos) << a;
  }
  // The same text serves as the word and as the first clue, so both fields are tried with one
  // request. In the output it stands in the word column and again at the start of the clues.
  for (const auto& a : attacks) ASSERT_EQ(get(puzzle_target("5", a, a, "c2", "c3")).status, 200) << a;
  auto out = puzzles_output({"--db", db_});
  for (const auto& a : attacks) EXPECT_NE(out.find("\t" + a + "\t" + a + "#c2#c3\n"), std::string::npos) << a;
}

TEST_P(ServerTest, ARestartKeepsScoresAndPuzzles) {
  start();
  submit("1", 12, "สมชาย");
  submit("2", 30, "Noi");
  ASSERT_EQ(get(puzzle_target("1", "แมว", "สัตว์เลี้ยง", "ร้องเหมียว", "ชอบปลา")).status, 200);
  ASSERT_EQ(get(puzzle_target("", "cat", "pet", "meows", "likes #fish")).status, 200) << "no sign-in";
  // stop() returns after the process has exited, so the second server opens the database when the
  // first is done with it.
  EXPECT_EQ(server_->stop(), 0) << "SIGTERM ends the server cleanly";
  start();
  // 11 is compared with the 12 stored before the restart. A server that started with no memory of
  // the old best would list Ann's successor score of 11 instead.
  submit("1", 11, "สมชาย");  // lower than before: the best stays
  EXPECT_EQ(get(top_target(11)).body, "id,score,name|2,30,Noi|1,12,สมชาย");
  // The columns are number, Thai word, other word and clues, split by tabs; a word fills one of
  // the two word columns and the other stays empty. "#" joins the clues, so the one inside "likes
  // #fish" becomes a space, which leaves two in a row. Without --from the number column is empty.
  EXPECT_EQ(puzzles_output({"--db", db_}),
            "\tแมว\t\tสัตว์เลี้ยง#ร้องเหมียว#ชอบปลา\n"
            "\t\tcat\tpet#meows#likes  fish\n");
  // With --from the lines are numbered upwards from the given number, here 842, just past the
  // highest level a score may have.
  EXPECT_EQ(puzzles_output({"--db", db_, "--from", "842"}),
            "842\tแมว\t\tสัตว์เลี้ยง#ร้องเหมียว#ชอบปลา\n"
            "843\t\tcat\tpet#meows#likes  fish\n");
}

TEST_P(ServerTest, AvatarsAreStablePngsOfOneHundredPixels) {
  start();
  auto a = get("/app/facebookscore/avatar/1234567890.png");
  ASSERT_EQ(a.status, 200);
  EXPECT_EQ(a.content_type, "image/png");
  // The header fields read below end at byte 23, so this check must stop the test before be32 can
  // index past a shorter body.
  ASSERT_GT(a.body.size(), 24u);
  EXPECT_EQ(a.body.substr(0, 8), "\x89PNG\r\n\x1a\n");
  // Reads a big-endian 32-bit number. The casts matter where char is signed: a byte of 0x80 or
  // more would otherwise be sign-extended and spoil the higher bytes.
  auto be32 = [&](std::size_t at) {
    return (unsigned char)a.body[at] << 24 | (unsigned char)a.body[at + 1] << 16 |
           (unsigned char)a.body[at + 2] << 8 | (unsigned char)a.body[at + 3];
  };
  // A PNG opens with 8 signature bytes, then the IHDR chunk's 4-byte length and 4-byte type, which
  // puts the width at 16 and the height at 20.
  EXPECT_EQ(be32(16), 100u);
  EXPECT_EQ(be32(20), 100u);
  EXPECT_EQ(get("/app/facebookscore/avatar/1234567890.png").body, a.body);
  server_->stop();
  start();
  EXPECT_EQ(get("/app/facebookscore/avatar/1234567890.png").body, a.body) << "drawn from the id alone";
  EXPECT_NE(get("/app/facebookscore/avatar/1234567891.png").body, a.body);
}

TEST_P(ServerTest, MoreAppsComeFromTheConfig) {
  {
    // The inner block closes the stream, and so writes its buffer out, before the server reads the
    // file.
    std::ofstream cfg(dir_.path() / "apps.ini");
    cfg << "[apps]\nWords = http://a.example/w\nPics, Two = http://a.example/p\nThird = http://a.example/t\n";
  }
  start({"--config", (dir_.path() / "apps.ini").string()});
  // The comma in "Pics, Two" is dropped because it separates the fields of the list. The l
  // parameter counts the header here too: 3 gives two apps.
  EXPECT_EQ(get("/app/appmore/end.php?f=tr&l=3").body,
            "name,address|Words,http://a.example/w|Pics Two,http://a.example/p");
  EXPECT_EQ(get("/app/appmore/end.php?f=tr&l=11").body,
            "name,address|Words,http://a.example/w|Pics Two,http://a.example/p|Third,http://a.example/t");
}

// The parameter is also the suffix of the test's name, so a new value may hold just letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Backends, ServerTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

// Two servers on one PostgreSQL database, as behind a load balancer.
using SharedDatabaseTest = ServerTest;

// A transaction holding the players table in its strongest lock, which keeps any write
// waiting inside the server until it is released.
class PlayersLock {
 public:
  // Begins the transaction and takes the lock in one call, which returns once the lock is granted.
  // The transaction stays open because nothing ends it until release() commits, so the lock lives
  // as long as this connection. After a failed connection no lock is taken, and the caller has to
  // ask connected() first.
  PlayersLock(const std::string& conninfo, const std::string& schema) : c_(PQconnectdb(conninfo.c_str())) {
    if (connected()) PQclear(PQexec(c_, ("BEGIN; LOCK TABLE " + schema + ".players IN ACCESS EXCLUSIVE MODE").c_str()));
  }
  // The object owns the connection; a copy would commit and finish the same one a second time.
  PlayersLock(const PlayersLock&) = delete;
  PlayersLock& operator=(const PlayersLock&) = delete;
  ~PlayersLock() { release(); }
  bool connected() const { return PQstatus(c_) == CONNECTION_OK; }
  void release() {
    // Makes a second call harmless: tests release the lock themselves and the destructor then
    // calls this again.
    if (!c_) return;
    PQclear(PQexec(c_, "COMMIT"));
    // libpq wants this after a failed connection attempt as well, since PQconnectdb still hands
    // back an object to free.
    PQfinish(c_);
    c_ = nullptr;
  }

 private:
  PGconn* c_;
};

// Player 8's score of 33, sent from a thread of its own: the status stays 0 while the server
// holds it, and turns -1 if the connection is dropped unanswered.
class LateSubmission {
 public:
  // The request starts during construction, and the thread writes through this, so the object must
  // stay where it was built; the atomic member already rules out copies and moves.
  explicit LateSubmission(unsigned short port)
      : client_([this, port] {
          try {
            status_ = http_get(port, score_target("8", 33, "Late")).status;
          } catch (const std::exception&) {
            // An exception that left the thread's function would end the whole test program, so it
            // is turned into a status the test can check.
            status_ = -1;
          }
        }) {}
  int status() const { return status_; }
  // Once this returns, status() is final: the HTTP status, or -1.
  void join() { client_.join(); }

 private:
  // Declared before client_ on purpose: members are initialized in this order, and the thread may
  // store its result as soon as it exists.
  std::atomic<int> status_{0};
  std::thread client_;
};

TEST_P(SharedDatabaseTest, AScoreSentToOneServerReachesTheOthersList) {
  start();
  // Port 0 lets the system choose, and ServerProcess reads the real port from the first line
  // printed. The separate log file keeps this server's lines out of server_'s log.
  auto other = std::make_unique<ServerProcess>(
      std::vector<std::string>{"--listen", "127.0.0.1:0", "--db", db_, "--threads", "2"}, dir_.path() / "other.log");
  EXPECT_EQ(http_get(other->port(), top_target(11)).body, "id,score,name");  // now cached there
  submit("61", 20, "Ann");
  // Ben reaches Ann's 20 after her but through the other server, so the tie can be settled rightly
  // just by an order both servers share.
  ASSERT_EQ(http_get(other->port(), score_target("62", 20, "Ben")).status, 200);
  submit("63", 25, "Cat");
  // The other server's cache may lag by up to a second; the order is the database's.
  std::string body;
  // Up to 4 seconds of polling, well over the second the cache may lag.
  for (int i = 0; i < 40 && body != "id,score,name|63,25,Cat|61,20,Ann|62,20,Ben"; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    body = http_get(other->port(), top_target(11)).body;
  }
  EXPECT_EQ(body, "id,score,name|63,25,Cat|61,20,Ann|62,20,Ben");
  // Ben's score did not pass through this server, so its own list has to pick up the other one's
  // change as well.
  EXPECT_EQ(get(top_target(11)).body, body);
}

TEST_P(SharedDatabaseTest, ADatabaseFailureIsNeverAcknowledged) {
  start();
  submit("1", 4, "Ann");
  // The tables vanish under a running server, so its connections still work but its statements
  // fail. The empty string is what pg_exec gives for success.
  ASSERT_EQ(pg_exec(pg_, "DROP TABLE " + schema_ + ".players, " + schema_ + ".puzzles"), "");
  // The three kinds of write, a score, a puzzle and a registration, must each report the failure,
  // so that the game does not take lost data as saved.
  EXPECT_EQ(get(score_target("2", 5, "Ben")).status, 500);
  EXPECT_EQ(get(puzzle_target("2", "a", "b", "c", "d")).status, 500);
  EXPECT_EQ(get("/app/facebookscore/save.php?fid=2").status, 500);
  EXPECT_NE(server_->log_text().find("name.php?fid&sCode&sScore&sUser 500"), std::string::npos);
}

TEST_P(SharedDatabaseTest, SigtermAnswersTheRequestInFlightBeforeExiting) {
  // The test may wait up to 3000 times 10 ms, 30 seconds, for the lock to be reached; 60 seconds
  // keep the server from giving up on the database first.
  start({"--db-timeout", "60"});
  // A lock held here keeps the submission waiting inside the server.
  PlayersLock lock(pg_, schema_);
  ASSERT_TRUE(lock.connected());
  unsigned short port = server_->port();
  LateSubmission late(port);
  // The submission has reached the lock once a backend waits for the row lock its write
  // needs (the list's refresh waits too, for a weaker lock).
  const std::string waiting = "SELECT count(*) FROM pg_locks WHERE NOT granted AND mode = 'RowExclusiveLock' "
                              "AND relation = '" + schema_ + ".players'::regclass";
  for (int i = 0; i < 3000 && pg_value(pg_, waiting) == "0"; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(pg_value(pg_, waiting), "1");
  // The signal is sent directly because stop() would wait for an exit that cannot come while the
  // lock holds up the submission, and would kill the server after 10 seconds.
  kill(server_->pid(), SIGTERM);
  // Leaves the server time to act on the signal, so the next checks look at a draining server and
  // not at one that has yet to notice.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(late.status(), 0) << "still waiting on the database";
  EXPECT_THROW(http_get(port, top_target(11)), std::exception) << "no new connections while draining";
  lock.release();
  late.join();
  EXPECT_EQ(late.status(), 200);
  // Sends a second SIGTERM and collects the exit status. If the server has already exited, its pid
  // stays reserved until waitpid, so the signal cannot hit another process.
  EXPECT_EQ(server_->stop(), 0) << server_->log_text();
  // A new server reads the list from the database, which shows that the 200 stood for a score
  // really stored.
  start();
  EXPECT_EQ(get(top_target(11)).body, "id,score,name|8,33,Late");
}

TEST_P(SharedDatabaseTest, DatabaseNoticesAreLoggedOnlyAtDebugLevelAndEscaped) {
  for (std::string level : {"info", "debug"}) {
    start({"--log-level", level});
    // The trigger raises a notice whose text holds chr(8238), U+202E, which turns the reading
    // direction of a terminal line around. In UTF-8 it is E2 80 AE, and the log must show it as
    // those three escapes. OR REPLACE lets the second pass install it again.
    ASSERT_EQ(pg_exec(pg_, "CREATE OR REPLACE FUNCTION " + schema_ + ".chatty() RETURNS trigger AS $$ BEGIN "
                           "RAISE NOTICE 'checked %', chr(8238) || 'row'; RETURN NEW; END $$ LANGUAGE plpgsql; "
                           "CREATE OR REPLACE TRIGGER chatty BEFORE UPDATE ON " + schema_ + ".players "
                           "FOR EACH ROW EXECUTE FUNCTION " + schema_ + ".chatty()"), "");
    submit("1", 4, "Ann");
    server_->stop();
    auto log = server_->log_text();
    if (level == "info") {
      EXPECT_EQ(log.find("checked"), std::string::npos) << log;
    } else {
      EXPECT_NE(log.find("debug: postgresql: NOTICE:  checked \\xE2\\x80\\xAErow\n"), std::string::npos) << log;
    }
    // The log is opened for appending, so without this the debug pass would read the info pass's
    // lines too.
    std::filesystem::remove(dir_.path() / "server.log");
  }
}

// The server's own database sessions, stopped as if the database had hung.
class StoppedBackends {
 public:
  // Finds the sessions by the application name the server was started with, so this query's own
  // connection, under another name, is not among them. The process ids are signalled from here, so
  // the database must run on this machine under an account the tests may signal.
  StoppedBackends(const std::string& conninfo, const std::string& application) {
    PGconn* c = PQconnectdb(conninfo.c_str());
    PGresult* r = PQexec(c, ("SELECT pid FROM pg_stat_activity WHERE application_name = '" + application + "'").c_str());
    for (int i = 0; i < PQntuples(r); ++i) pids_.push_back(std::stoi(PQgetvalue(r, i, 0)));
    PQclear(r);
    PQfinish(c);
    // A stopped process keeps its sockets open and sends nothing, so the server sees silence and
    // not a closed connection.
    for (int pid : pids_) kill(pid, SIGSTOP);
  }
  ~StoppedBackends() {
    // Lets the sessions run again even when a check ends the test early; a stopped session would
    // otherwise stay behind in the database.
    for (int pid : pids_) kill(pid, SIGCONT);
  }
  std::size_t count() const { return pids_.size(); }

 private:
  std::vector<int> pids_;
};

TEST_P(SharedDatabaseTest, SigtermEndsWithinTheDrainWhateverTheDatabaseDoes) {
  // Built from the test's schema name, to tell this server's sessions from others on the same
  // database. It is added with "&", so db_ must already hold a query part.
  std::string app = "q" + schema_;
  start({"--db", db_ + "&application_name=" + app, "--drain", "1", "--admin-listen", "127.0.0.1:0"});
  submit("1", 4, "Ann");
  auto log = server_->log_text();
  auto at = log.find("admin listening on 127.0.0.1:");
  ASSERT_NE(at, std::string::npos) << log;
  unsigned short admin = static_cast<unsigned short>(std::stoi(log.substr(at + 29)));
  EXPECT_EQ(http_get(admin, "/healthz").status, 200);
  // The server gives up on a connection that stops answering and opens another; the lock
  // keeps the write on a fresh one waiting too.
  PlayersLock lock(pg_, schema_);
  ASSERT_TRUE(lock.connected());
  StoppedBackends stopped(pg_, app);
  // With no session stopped the database would go on answering, and the checks below would not
  // test a hang.
  ASSERT_GT(stopped.count(), 0u);
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(http_get(admin, "/healthz").status, 503) << "the database does not answer";
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(4));
  LateSubmission late(server_->port());
  // Gives the submission time to arrive, so it is in flight when SIGTERM comes.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(server_->stop(), 0);  // SIGTERM, then the wait for the exit
  auto took = std::chrono::steady_clock::now() - t0;
  // The reply may reach the client thread a little after the server's exit, so the status is read
  // after the join.
  late.join();
  EXPECT_LT(took, std::chrono::milliseconds(2000)) << "one second of drain, then at most one more";
  EXPECT_EQ(late.status(), 503) << "the request in flight is answered";
  EXPECT_NE(server_->log_text().find("name.php?fid&sCode&sScore&sUser 503 "), std::string::npos);
  EXPECT_NE(server_->log_text().find("still running past the drain"), std::string::npos) << server_->log_text();
  lock.release();
}

INSTANTIATE_TEST_SUITE_P(Postgres, SharedDatabaseTest, ::testing::Values("postgresql"),
                         [](const auto& info) { return info.param; });

// What the HTTP layer itself must do; the database plays no part, so SQLite only.
class HttpLayerTest : public ::testing::Test {
 protected:
  // The process object is built directly in the caller's variable. That matters, as a copy would
  // hold the same pid and its destructor would stop the server.
  ServerProcess start(std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"--listen", "127.0.0.1:0", "--db",
                                     "sqlite:" + (dir_.path() / "s.sqlite").string(), "--threads", "2"};
    args.insert(args.end(), extra.begin(), extra.end());
    return ServerProcess(args, dir_.path() / "server.log");
  }
  TempDir dir_;
};

// Reads until the peer closes or the connection fails, so it returns just when the server ends the
// connection; on one that stays open it would block.
std::string read_all(tcp::socket& s) {
  std::string out;
  char buf[4096];
  boost::system::error_code ec;
  for (std::size_t n; (n = s.read_some(net::buffer(buf), ec)) > 0 && !ec;) out.append(buf, n);
  return out;
}

TEST_F(HttpLayerTest, OneConnectionServesManyRequestsAndTheLogHoldsNoValues) {
  auto server = start();
  EXPECT_EQ(server.first_line(), "listening on 127.0.0.1:" + std::to_string(server.port()));
  net::io_context ioc;
  tcp::socket s(ioc);
  s.connect({net::ip::make_address("127.0.0.1"), server.port()});
  // Both requests go out in one write, before any reply is read. The second asks for the
  // connection to be closed, which is what lets read_all return.
  std::string two = "GET " + score_target("5", 6, "Secret Name") + " HTTP/1.1\r\nHost: x\r\n\r\n" +
                    "GET " + top_target(11) + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
  net::write(s, net::buffer(two));
  auto replies = read_all(s);
  EXPECT_EQ(replies.find("HTTP/1.1 200"), 0u);
  // The second reply already holds the score of the first request, so the two were handled in the
  // order sent.
  EXPECT_NE(replies.find("id,score,name|5,6,Secret Name"), std::string::npos) << replies;
  server.stop();
  auto log = server.log_text();
  EXPECT_NE(log.find("127.0.0.1 GET /app/facebookscore/name.php?fid&sCode&sScore&sUser 200 "), std::string::npos)
      << log;
  EXPECT_NE(log.find("127.0.0.1 GET /app/facebookscore/end.php?sCode&f&l 200 "), std::string::npos) << log;
  // The name travelled in Base64, so that is the form a logged value would have.
  EXPECT_EQ(log.find(b64("Secret Name")), std::string::npos);
  EXPECT_EQ(log.find(kScoreCode), std::string::npos);
}

TEST_F(HttpLayerTest, OversizedHeadsAndSlowClientsAreCutOff) {
  auto server = start({"--timeout", "1"});
  net::io_context ioc;
  {
    tcp::socket s(ioc);
    s.connect({net::ip::make_address("127.0.0.1"), server.port()});
    std::string big = "GET /app/appmore/end.php?l=1 HTTP/1.1\r\nHost: x\r\nX-Pad: " + std::string(20000, 'a') + "\r\n\r\n";
    boost::system::error_code ec;
    // The server may answer and close while the 20,000 bytes are still being sent; the error code
    // keeps a failed write from throwing before the reply is read.
    net::write(s, net::buffer(big), ec);
    EXPECT_EQ(read_all(s).substr(0, 12), "HTTP/1.1 431");
  }
  {
    tcp::socket s(ioc);
    s.connect({net::ip::make_address("127.0.0.1"), server.port()});
    net::write(s, net::buffer(std::string("GET /app/appmore/end.php?l=1 HTTP/1.1\r\nHo")));
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(read_all(s), "") << "a request that never finishes gets no reply";
    auto waited = std::chrono::steady_clock::now() - t0;
    // The limit is one second; the rest of the five is room for a slow machine.
    EXPECT_LT(waited, std::chrono::seconds(5)) << "the connection is closed after the time limit";
  }
  EXPECT_EQ(http_get(server.port(), "/app/appmore/end.php?l=1").body, "name,address") << "still serving";
}

TEST_F(HttpLayerTest, SigtermClosesIdleConnectionsAndExits) {
  auto server = start();
  net::io_context ioc;
  tcp::socket s(ioc);
  s.connect({net::ip::make_address("127.0.0.1"), server.port()});
  net::write(s, net::buffer(std::string("GET /app/appmore/end.php?l=1 HTTP/1.1\r\nHost: x\r\n\r\n")));
  char buf[512];
  // The reply must be taken in whole by this read, since the last check expects nothing more on
  // the socket but its end.
  EXPECT_GT(s.read_some(net::buffer(buf)), 0u);  // the reply; the connection stays open
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(server.stop(), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(3));
  EXPECT_EQ(read_all(s), "") << "the idle keep-alive connection was closed";
}

TEST_F(HttpLayerTest, ASecondServerCannotTakeATakenPort) {
  auto server = start();
  // Under a time limit: a server that wrongly starts would otherwise never return.
  std::string cmd = "timeout 5 " + std::string(QUILLARO_SERVER_BINARY) + " --listen 127.0.0.1:" + std::to_string(server.port()) +
                    " --db sqlite:" + (dir_.path() / "other.sqlite").string() + " >/dev/null 2>&1";
  int st = std::system(cmd.c_str());
  // timeout exits with 124 when it has to end the command, so a status of 1 means the second
  // server gave up by itself.
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 1);
  EXPECT_EQ(http_get(server.port(), "/app/appmore/end.php?l=1").body, "name,address");
}

#ifdef QUILLARO_LEVELGEN
TEST_F(HttpLayerTest, SubmittedPuzzlesPrintAsLinesTheLevelToolImports) {
  auto server = start();
  ASSERT_EQ(http_get(server.port(), puzzle_target("9", "แมว", "สัตว์เลี้ยงที่ร้องเหมียว", "ชอบกินปลา", "มีหนวด")).status,
            200);
  server.stop();
  fs::path batch = dir_.path() / "batch.tsv";
  // The stream is a temporary and closes at the end of this statement, so the file is complete
  // before the tool opens it.
  std::ofstream(batch) << puzzles_output({"--db", "sqlite:" + (dir_.path() / "s.sqlite").string(), "--from", "842"});
  std::string cmd = std::string(QUILLARO_LEVELGEN) + " import " + batch.string() + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  char buf[4096];
  // Reads to the end before pclose, because a tool with more output than the pipe holds would
  // block while writing.
  for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  EXPECT_EQ(pclose(p), 0) << out;
  // The tool prints the word with "-" after each character, and keeps the number and the clues
  // from the line it read.
  EXPECT_NE(out.find("842\tแ-ม-ว-\t\tสัตว์เลี้ยงที่ร้องเหมียว#ชอบกินปลา#มีหนวด\n"), std::string::npos) << out;
}
#endif

TEST(ServerOptions, BadOptionsAreRefusedWithUsage) {
  struct Case {
    std::vector<std::string> args;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {{"--listen", "nowhere"}, "--listen takes HOST:PORT"},
      {{"--threads", "0"}, "--threads takes 1 to 1024"},
      {{"--db-timeout", "0"}, "--db-timeout takes 1 to 600 seconds"},
      {{"--hold-rise", "842"}, "--hold-rise takes 0 to 841 levels"},
      {{"--bogus", "1"}, "unknown option --bogus"},
      {{"--threads"}, "--threads needs a value"},
  };
  for (const auto& c : cases) {
    auto r = run_server_command(c.args);
    EXPECT_EQ(r.status, 2) << c.reason;
    // rfind with position 0 can match at the very start and nowhere else, so the reason has to be
    // the first thing printed, with the usage right after it.
    EXPECT_EQ(r.out.rfind("quillaro-server: " + c.reason + "\nusage: quillaro-server [--listen HOST:PORT]", 0), 0u)
        << r.out;
  }
  auto db = run_server_command({"--db", "mysql://x", "--listen", "127.0.0.1:0"});
  // Exit status 2 stands for options that cannot be read; a database address of an unsupported
  // kind ends with 1.
  EXPECT_EQ(db.status, 1);
  EXPECT_NE(db.out.find("--db takes sqlite:PATH or postgresql://..."), std::string::npos) << db.out;
}

TEST(ServerOptions, PuzzlesFromAMistypedDatabasePathAreAnErrorNotAnEmptyList) {
  TempDir dir;
  fs::path missing = dir.path() / "scoers.sqlite";
  std::string cmd = std::string(QUILLARO_SERVER_BINARY) + " puzzles --db sqlite:" + missing.string() + " 2>/dev/null";
  int st = std::system(cmd.c_str());
  EXPECT_NE(WEXITSTATUS(st), 0);
  // SQLite by default creates a file that is missing when it opens a database, so the command has
  // to avoid that as well as fail.
  EXPECT_FALSE(fs::exists(missing));
}

}  // namespace
}  // namespace q::test
