// The durable work of score submissions and nothing else, as the yardstick for the server's
// rate: the server's own schema and statements, WAL with synchronous=FULL, one commit per
// batch of 64, a new player each submission as in the benchmark's requests.
//   quillaro_submit_reference run DB SECONDS    prints "REFERENCE SUBMISSIONS_PER_SECOND"
//   quillaro_submit_reference seed DB PLAYERS   fills DB with that many scored players
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "server/schema.h"

namespace {
using namespace q::server;

void check(int rc, sqlite3* db, const char* what) {
  if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE) return;
  std::fprintf(stderr, "submit_reference: %s: %s\n", what, sqlite3_errmsg(db));
  std::exit(1);
}

void exec(sqlite3* db, const std::string& sql) { check(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), db, sql.c_str()); }

sqlite3_stmt* prepare(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* st = nullptr;
  check(sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr), db, "prepare");
  return st;
}

void step(sqlite3* db, sqlite3_stmt* st) {
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
  }
  check(rc, db, "step");
  sqlite3_reset(st);
  sqlite3_clear_bindings(st);
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: quillaro_submit_reference run DB SECONDS | seed DB PLAYERS\n");
    return 2;
  }
  std::string mode = argv[1];
  long long amount = std::atoll(argv[3]);
  sqlite3* db = nullptr;
  check(sqlite3_open(argv[2], &db), db, "open");
  exec(db, "PRAGMA journal_mode=WAL");
  exec(db, "PRAGMA synchronous=FULL");
  exec(db, sql::sqlite_schema());
  // Quietly fails on a database that has them already.
  for (const auto& c : sql::kAddedColumns)
    sqlite3_exec(db, ("ALTER TABLE players ADD COLUMN " + std::string(c.name) + " " + c.type).c_str(), nullptr,
                 nullptr, nullptr);
  sqlite3_stmt* begin = prepare(db, "BEGIN IMMEDIATE");
  sqlite3_stmt* commit = prepare(db, "COMMIT");
  sqlite3_stmt* touch = prepare(db, sql::for_sqlite(sql::kTouch));
  sqlite3_stmt* submit = prepare(db, sql::for_sqlite(sql::with_next(sql::kSubmit, "$8")));
  const char* scores[] = {"0", "5", "42", "841"};
  const std::string name = "Bench player";
  static long long next = 0;
  long long fid = 9'000'000'000LL + std::chrono::steady_clock::now().time_since_epoch().count() % 1'000'000'000LL;
  auto t0 = std::chrono::steady_clock::now();
  auto until = t0 + std::chrono::duration<double>(mode == "run" ? double(amount) : 1e9);
  long long done = 0;
  while (mode == "run" ? std::chrono::steady_clock::now() < until : done < amount) {
    step(db, begin);
    for (int i = 0; i < 64; ++i, ++done) {
      std::string id = std::to_string(++fid);
      long long now = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::system_clock::now().time_since_epoch()).count();
      int score = mode == "run" ? std::atoi(scores[done % 4]) : int(done % 842);
      sqlite3_bind_text(touch, 1, id.data(), int(id.size()), SQLITE_TRANSIENT);
      sqlite3_bind_int64(touch, 2, now);
      step(db, touch);
      sqlite3_bind_text(submit, 1, id.data(), int(id.size()), SQLITE_TRANSIENT);
      sqlite3_bind_int64(submit, 2, score);
      std::string shown = mode == "run" ? name : "Player " + std::to_string(done);
      sqlite3_bind_text(submit, 3, shown.data(), int(shown.size()), SQLITE_TRANSIENT);
      sqlite3_bind_int64(submit, 4, now);
      sqlite3_bind_int64(submit, 5, 0);  // the benchmark's servers hold nothing either
      sqlite3_bind_int64(submit, 6, 0);
      sqlite3_bind_int64(submit, 7, 3600000);
      sqlite3_bind_int64(submit, 8, ++next);
      step(db, submit);
    }
    step(db, commit);
  }
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (mode == "run") std::printf("%.0f\n", double(done) / secs);
  for (auto* st : {begin, commit, touch, submit}) sqlite3_finalize(st);
  sqlite3_close(db);
  return 0;
}
