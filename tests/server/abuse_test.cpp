// The open protocol's abuse: allowances nobody else can spend, scores that rise too fast held
// for review, and the moderator's tool, on both databases.
#include <gtest/gtest.h>

#include <thread>

#include "server/service.h"
#include "tests/server/fixture.h"

namespace q::test {
namespace {
using server::Outcome;

// The service itself on the test's database, with a clock the test sets.
class InProcess {
 public:
  InProcess(const std::string& db, server::Config c) : service_(std::move(c), server::open_storage(db, {})) {}
  int status(const std::string& target, std::int64_t at_s, const std::string& address = "10.0.0.1") {
    server::Request r;
    r.target = target;
    r.address = address;
    r.now_ms = kEpoch + at_s * 1000;
    return service_.handle(r).status;
  }
  std::string top(int l) { return std::string(service_.handle({"GET", top_target(l), "10.0.0.9", kEpoch}).text()); }
  static constexpr std::int64_t kEpoch = 1'800'000'000'000;

 private:
  server::Service service_;
};

server::Config limits(int score, int address, int puzzle) {
  server::Config c = server::default_config();
  c.score_rate = score;
  c.address_rate = address;
  c.puzzle_rate = puzzle;
  c.refresh_ms = 0;
  return c;
}

using AbuseTest = ServerTest;

TEST_P(AbuseTest, RateLimitsRefuseWithoutStoring) {
  InProcess s(db_, limits(3, 6, 2));
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(s.status(score_target("42", i, "Kim"), 0), 200);
  // Three a minute come back one each twenty seconds, not all within a second or two.
  EXPECT_EQ(s.status(score_target("42", 9, "Kim"), 2), 429);
  EXPECT_EQ(s.status(score_target("42", 9, "Kim"), 19), 429);
  EXPECT_EQ(s.top(2), "id,score,name|42,3,Kim");
  EXPECT_EQ(s.status(score_target("42", 4, "Kim"), 21), 200);
  // From one address, other players get through until the address's own cap of six.
  for (int fid = 43; fid < 49; ++fid) EXPECT_EQ(s.status(score_target(std::to_string(fid), 1, "Lee"), 30, "10.0.0.2"), 200);
  EXPECT_EQ(s.status(score_target("49", 1, "Mo"), 30, "10.0.0.2"), 429) << "seven requests from one address";
  EXPECT_EQ(s.top(11).find("49,"), std::string::npos);

  EXPECT_EQ(s.status(puzzle_target("42", "หนึ่ง", "a", "b", "c"), 0), 200);
  EXPECT_EQ(s.status(puzzle_target("43", "สอง", "a", "b", "c"), 0), 200);
  EXPECT_EQ(s.status(puzzle_target("44", "สาม", "a", "b", "c"), 10), 429);
  auto out = puzzles_output({"--db", db_});
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << out;
}

TEST_P(AbuseTest, OthersCannotSpendAPlayersAllowance) {
  InProcess s(db_, limits(3, 10, 5));
  // Ten renames of the victim from one address spend only that address's allowance.
  int refused = 0;
  for (int i = 0; i < 10; ++i) refused += s.status(score_target("42", 1, "Owned"), 0, "10.6.6.6") == 429;
  EXPECT_EQ(refused, 7);
  EXPECT_EQ(s.status(score_target("42", 5, "Kim"), 1, "10.0.0.1"), 200) << "the victim's own next score";
  EXPECT_EQ(s.top(11), "id,score,name|42,5,Kim");
  // Guessing at the access code counts against the guesser's address.
  for (int i = 0; i < 10; ++i) {
    auto wrong = score_target("50", 1, "Eve");
    wrong.replace(wrong.find(kScoreCode), kScoreCode.size(), "guessed");
    EXPECT_EQ(s.status(wrong, 2, "10.7.7.7"), 403);
  }
  EXPECT_EQ(s.status(score_target("50", 1, "Eve"), 2, "10.7.7.7"), 429);
  EXPECT_EQ(s.status(score_target("51", 1, "Amy"), 2, "10.0.0.2"), 200) << "other addresses are not touched";
}

// Storage decides holding inside the write, from the player's previous accepted score.
TEST_P(AbuseTest, ScoresRisingFasterThanLevelsCanBePlayedAreHeld) {
  auto store = server::open_storage(db_, {});
  const std::int64_t t0 = InProcess::kEpoch, hour = 3600 * 1000;
  struct Step {
    const char* fid;
    int score;
    std::int64_t at;
    Outcome outcome;
  };
  const std::vector<Step> steps = {
      {"1", 400, t0, Outcome::kAccepted},          // a first score up to 400
      {"2", 401, t0, Outcome::kHeld},              // a first score above it
      {"2", 30, t0 + 1, Outcome::kAccepted},       // the player's own later scores still count
      {"3", 10, t0, Outcome::kAccepted},
      {"3", 70, t0 + hour - 1, Outcome::kAccepted},  // 60 levels within the hour
      {"3", 131, t0 + 2 * hour - 2, Outcome::kHeld},  // 61 within the hour of the last accepted
      {"3", 131, t0 + 2 * hour - 1, Outcome::kAccepted},  // the hour has passed
      {"3", 100, t0 + 2 * hour, Outcome::kAccepted},  // lower than the best: never held
  };
  for (const auto& s : steps)
    EXPECT_EQ(store->submit_score(s.fid, s.score, std::string("P") + s.fid, s.at), s.outcome)
        << s.fid << " " << s.score;
  auto top = store->top(10);
  ASSERT_EQ(top.size(), 3u);
  EXPECT_EQ(top[0].fid + "," + std::to_string(top[0].best), "1,400");
  EXPECT_EQ(top[1].fid + "," + std::to_string(top[1].best), "3,131");
  EXPECT_EQ(top[2].fid + "," + std::to_string(top[2].best), "2,30");
  // Held records kept whole: the best of each player's held scores, with its name and time.
  auto held = store->held();
  ASSERT_EQ(held.size(), 1u + 1u);
  EXPECT_EQ(held[0].fid, "2");
  EXPECT_EQ(held[0].score, 401);
  EXPECT_EQ(held[0].at_ms, t0);
  EXPECT_EQ(held[0].shown, 30);
  EXPECT_EQ(held[1].fid, "3");
  EXPECT_EQ(held[1].score, 131);

  // Either limit at 0 turns its rule off.
  server::StorageOptions off;
  off.hold = {0, hour, 0};
  store.reset();
  auto open = server::open_storage(db_, off);
  EXPECT_EQ(open->submit_score("9", 841, "Fast", t0), Outcome::kAccepted);
  EXPECT_EQ(open->submit_score("1", 841, "Fast", t0 + 1), Outcome::kAccepted);
}

TEST_P(AbuseTest, AForgedRiseIsHeldUntilAModeratorApprovesIt) {
  start();
  submit("7", 12, "Noi");
  submit("8", 20, "Ben");
  submit("7", 841, "Noi ฿");  // from 12 to the last level in one request
  EXPECT_EQ(get(top_target(11)).body, "id,score,name|8,20,Ben|7,12,Noi");
  auto list = run_server_command({"moderate", "--db", db_, "list-held"});
  EXPECT_EQ(list.status, 0);
  auto fields = list.out.substr(0, list.out.find('\n'));
  EXPECT_EQ(fields.substr(0, fields.find('\t', fields.find('\t', fields.find('\t') + 1) + 1)), "7\t841\t12");
  EXPECT_EQ(fields.substr(fields.rfind('\t') + 1), "Noi ฿");

  auto approve = run_server_command({"moderate", "--db", db_, "approve", "7"});
  EXPECT_EQ(approve.status, 0);
  EXPECT_EQ(approve.out, "moderate approve 7: done\n");
  std::string body;
  for (int i = 0; i < 50 && body != "id,score,name|7,841,Noi ฿|8,20,Ben"; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    body = get(top_target(11)).body;
  }
  EXPECT_EQ(body, "id,score,name|7,841,Noi ฿|8,20,Ben") << "the running server learns of it";
  EXPECT_EQ(run_server_command({"moderate", "--db", db_, "list-held"}).out, "");
  EXPECT_EQ(run_server_command({"moderate", "--db", db_, "approve", "7"}).status, 1) << "nothing left to approve";
}

TEST_P(AbuseTest, ModeratorsBanRenameAndRemovePlayers) {
  start();
  submit("1", 30, "Ann");
  submit("2", 20, "Ben");
  submit("3", 10, "Cat");
  auto moderate = [&](std::vector<std::string> words) {
    words.insert(words.begin(), {"moderate", "--db", db_});
    return run_server_command(words);
  };
  auto wait_for = [&](const std::string& want) {
    std::string body;
    for (int i = 0; i < 50 && body != want; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      body = get(top_target(11)).body;
    }
    return body;
  };
  EXPECT_EQ(moderate({"ban", "1"}).out, "moderate ban 1: done\n");
  EXPECT_EQ(moderate({"rename", "2", "Ben\u202E (fixed)"}).out, "moderate rename 2 Ben (fixed): done\n");
  EXPECT_EQ(moderate({"remove", "3"}).out, "moderate remove 3: done\n");
  EXPECT_EQ(moderate({"ban", "99"}).status, 0) << "a fid never seen can be banned before it scores";
  EXPECT_EQ(wait_for("id,score,name|2,20,Ben (fixed)"), "id,score,name|2,20,Ben (fixed)");
  EXPECT_EQ(get(score_target("1", 31, "Ann")).status, 403) << "a banned player's submissions are refused";
  EXPECT_EQ(get(score_target("99", 5, "New")).status, 403);
  submit("3", 4, "Cat");  // a removed player starts again
  EXPECT_EQ(moderate({"unban", "1"}).status, 0);
  EXPECT_EQ(wait_for("id,score,name|1,30,Ann|2,20,Ben (fixed)|3,4,Cat"),
            "id,score,name|1,30,Ann|2,20,Ben (fixed)|3,4,Cat") << "unbanned, the best the player had is back";
  EXPECT_EQ(moderate({"unban", "12345"}).status, 1);
  EXPECT_EQ(moderate({"frobnicate", "1"}).status, 2);
  EXPECT_EQ(moderate({"ban", "x1"}).status, 2);

  // Every action that did something is kept in the database, in order.
  auto log = pg_.empty() ? sqlite_value(db_.substr(7), "SELECT group_concat(action || ' ' || fid, ',') FROM "
                                                       "(SELECT * FROM moderation ORDER BY rowid)")
                         : pg_value(db_, "SELECT string_agg(action || ' ' || fid, ',' ORDER BY at_ms) FROM moderation");
  EXPECT_EQ(log, "ban 1,rename 2,remove 3,ban 99,unban 1");
}

INSTANTIATE_TEST_SUITE_P(Backends, AbuseTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace q::test
