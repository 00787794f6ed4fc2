// What the score server's tests share: the requests as the game builds them, the tools'
// output, and a fixture giving each test a database of its own on SQLite or PostgreSQL.
#pragma once
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/base64.h"
#include "runtime/settings.h"
#include "tests/server/server_process.h"

namespace q::test {

inline const std::string kScoreCode = Settings().get("score_code");
inline const std::string kQuizCode = Settings().get("quiz_code");
inline const std::string kPgSkip = "PostgreSQL not available: not run";

inline std::string b64(const std::string& s) { return q::base64_encode(s); }

// The request as the game builds it: values appended unescaped.
inline std::string score_target(const std::string& fid, int level, const std::string& name) {
  return "/app/facebookscore/name.php?fid=" + fid + "&sCode=" + kScoreCode +
         "&sScore=" + b64(std::to_string(level)) + "&sUser=" + b64(name);
}
inline std::string top_target(int l) {
  return "/app/facebookscore/end.php?sCode=" + kScoreCode + "&f=tr&l=" + std::to_string(l);
}
inline std::string puzzle_target(const std::string& fid, const std::string& answer, const std::string& c1,
                          const std::string& c2, const std::string& c3) {
  return "/app/quiz_cre/name.php?fid=" + fid + "&sCode=" + kQuizCode + "&sQuiz=" + b64(answer) +
         "&sBi1=" + b64(c1) + "&sBi2=" + b64(c2) + "&sBi3=" + b64(c3);
}

// Runs `quillaro-server puzzles ARGS` and returns its standard output.
inline std::string puzzles_output(const std::vector<std::string>& args) {
  std::string cmd = std::string(QUILLARO_SERVER_BINARY) + " puzzles";
  for (const auto& a : args) cmd += " '" + a + "'";
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  char buf[4096];
  for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  EXPECT_EQ(pclose(p), 0) << cmd;
  return out;
}

inline std::string pg_exec(const std::string& conninfo, const std::string& sql) {
  PGconn* c = PQconnectdb(conninfo.c_str());
  std::string err;
  if (PQstatus(c) != CONNECTION_OK) {
    err = PQerrorMessage(c);
  } else {
    PGresult* r = PQexec(c, sql.c_str());
    if (PQresultStatus(r) != PGRES_COMMAND_OK) err = PQresultErrorMessage(r);
    PQclear(r);
  }
  PQfinish(c);
  return err;
}

// The first value of the first row of a query, or nothing.
inline std::optional<std::string> pg_value(const std::string& conninfo, const std::string& sql) {
  PGconn* c = PQconnectdb(conninfo.c_str());
  std::optional<std::string> out;
  if (PQstatus(c) == CONNECTION_OK) {
    PGresult* r = PQexec(c, sql.c_str());
    if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0) out = PQgetvalue(r, 0, 0);
    PQclear(r);
  }
  PQfinish(c);
  return out;
}

inline std::optional<std::string> sqlite_value(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  std::optional<std::string> out;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW &&
        sqlite3_column_text(st, 0))
      out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return out;
}

struct Command {
  int status = -1;
  std::string out;  // standard output and standard error together
};
// Runs the server binary with ARGS (each quoted) and collects what it prints.
inline Command run_server_command(const std::vector<std::string>& args) {
  std::string cmd = std::string(QUILLARO_SERVER_BINARY);
  for (const auto& a : args) cmd += " '" + a + "'";
  cmd += " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  Command c;
  char buf[4096];
  for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) c.out.append(buf, n);
  int st = pclose(p);
  c.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return c;
}

// Each test gets its own database: a fresh SQLite file, or a fresh PostgreSQL schema that the
// server reaches through search_path, so tests may run side by side on one cluster.
class ServerTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (GetParam() == "sqlite") {
      db_ = "sqlite:" + (dir_.path() / "scores.sqlite").string();
      return;
    }
    const char* pg = std::getenv("QUILLARO_TEST_PG");
    if (!pg || !*pg) {
      const char* req = std::getenv("QUILLARO_REQUIRE_PG");
      if (req && std::string(req) == "1") FAIL() << "QUILLARO_REQUIRE_PG=1 but QUILLARO_TEST_PG is not set";
      GTEST_SKIP() << kPgSkip;
    }
    pg_ = pg;
    std::random_device rd;
    schema_ = "t" + std::to_string(rd()) + std::to_string(getpid());
    std::string err = pg_exec(pg_, "CREATE SCHEMA " + schema_);
    ASSERT_EQ(err, "") << "PostgreSQL at QUILLARO_TEST_PG: " << err;
    db_ = pg_ + (pg_.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" + schema_;
  }
  void TearDown() override {
    server_.reset();
    if (!schema_.empty()) pg_exec(pg_, "DROP SCHEMA " + schema_ + " CASCADE");
  }

  ServerProcess& start(std::vector<std::string> extra = {}) {
    server_.reset();
    std::vector<std::string> args = {"--listen", "127.0.0.1:0", "--db", db_, "--threads", "2", "--db-threads", "4"};
    args.insert(args.end(), extra.begin(), extra.end());
    server_ = std::make_unique<ServerProcess>(args, dir_.path() / "server.log");
    return *server_;
  }
  Reply get(const std::string& target) { return http_get(server_->port(), target); }
  void submit(const std::string& fid, int level, const std::string& name) {
    auto r = get(score_target(fid, level, name));
    ASSERT_EQ(r.status, 200) << fid << " " << r.body;
  }

  TempDir dir_;
  std::string db_, pg_, schema_;
  std::unique_ptr<ServerProcess> server_;
};

}  // namespace q::test
