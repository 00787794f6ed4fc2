// PostgreSQL: the same tables as SQLite, a small pool of connections, every statement
// prepared on each connection. Several server processes may share one database.
#include <libpq-fe.h>

#include <condition_variable>
#include <mutex>
#include <optional>

#include "server/metrics.h"
#include "server/storage.h"

namespace q::server {
namespace {

const char* const kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS players (
  fid TEXT PRIMARY KEY,
  name TEXT NOT NULL DEFAULT '',
  best INTEGER,
  reached BIGINT,
  first_seen BIGINT NOT NULL,
  last_seen BIGINT NOT NULL);
CREATE INDEX IF NOT EXISTS players_rank ON players (best DESC, reached ASC, fid ASC);
CREATE SEQUENCE IF NOT EXISTS reached_seq;
CREATE TABLE IF NOT EXISTS puzzles (
  id BIGSERIAL PRIMARY KEY,
  fid TEXT NOT NULL,
  answer TEXT NOT NULL,
  clue1 TEXT NOT NULL,
  clue2 TEXT NOT NULL,
  clue3 TEXT NOT NULL,
  address TEXT NOT NULL,
  received_ms BIGINT NOT NULL);
)SQL";

struct Prepared {
  const char* name;
  const char* sql;
};
const Prepared kStatements[] = {
    {"touch", "INSERT INTO players (fid, first_seen, last_seen) VALUES ($1, $2, $2) "
              "ON CONFLICT (fid) DO UPDATE SET last_seen = excluded.last_seen"},
    // The row lock makes two submissions for one player take turns.
    {"select_player", "SELECT best, reached, name FROM players WHERE fid = $1 FOR UPDATE"},
    {"next_reached", "SELECT nextval('reached_seq')"},
    {"update_player", "UPDATE players SET name = $1, best = $2, reached = $3, last_seen = $4 "
                      "WHERE fid = $5"},
    {"top", "SELECT fid, best, name FROM players WHERE best IS NOT NULL "
            "ORDER BY best DESC, reached ASC, fid ASC LIMIT $1"},
    {"add_puzzle", "INSERT INTO puzzles (fid, answer, clue1, clue2, clue3, address, received_ms) "
                   "VALUES ($1, $2, $3, $4, $5, $6, $7)"},
    {"puzzles", "SELECT id, fid, answer, clue1, clue2, clue3, address, received_ms "
                "FROM puzzles ORDER BY id"},
};

class Result {
 public:
  explicit Result(PGresult* r) : r_(r) {}
  ~Result() { PQclear(r_); }
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;
  int rows() const { return PQntuples(r_); }
  std::string text(int row, int col) const {
    return std::string(PQgetvalue(r_, row, col), PQgetlength(r_, row, col));
  }
  bool null(int row, int col) const { return PQgetisnull(r_, row, col); }
  std::int64_t integer(int row, int col) const { return std::stoll(text(row, col)); }

 private:
  PGresult* r_;
};

class Connection {
 public:
  explicit Connection(const std::string& conninfo) : c_(PQconnectdb(conninfo.c_str())) {
    if (PQstatus(c_) != CONNECTION_OK) {
      std::string msg = PQerrorMessage(c_);
      PQfinish(c_);
      throw StorageError("postgresql: " + msg);
    }
  }
  ~Connection() { PQfinish(c_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  void exec(const char* sql) { check(PQexec(c_, sql), sql); }
  void prepare_all() {
    for (const auto& p : kStatements) check(PQprepare(c_, p.name, p.sql, 0, nullptr), p.name);
  }
  // Every value goes in as a bound parameter, in text form.
  Result run(const char* name, std::initializer_list<std::string> params) {
    std::vector<const char*> values;
    std::vector<int> lengths;
    for (const auto& p : params) {
      values.push_back(p.c_str());
      lengths.push_back(int(p.size()));
    }
    return check(PQexecPrepared(c_, name, int(values.size()), values.data(), lengths.data(),
                                nullptr, 0),
                 name);
  }
  // A connection that dropped is opened again before its next use.
  void heal() {
    if (PQstatus(c_) == CONNECTION_OK) return;
    PQreset(c_);
    if (PQstatus(c_) == CONNECTION_OK) prepare_all();
  }

 private:
  Result check(PGresult* r, const char* what) {
    auto s = PQresultStatus(r);
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) {
      std::string msg = PQresultErrorMessage(r);
      PQclear(r);
      throw StorageError(std::string("postgresql ") + what + ": " + msg);
    }
    return Result(r);
  }
  PGconn* c_;
};

class PostgresStorage final : public Storage {
 public:
  PostgresStorage(const std::string& conninfo, int connections) {
    auto first = std::make_unique<Connection>(conninfo);
    // Servers starting side by side would race on CREATE ... IF NOT EXISTS.
    first->exec("SELECT pg_advisory_lock(8123001)");
    try {
      first->exec(kSchema);
    } catch (...) {
      first->exec("SELECT pg_advisory_unlock(8123001)");
      throw;
    }
    first->exec("SELECT pg_advisory_unlock(8123001)");
    first->prepare_all();
    idle_.push_back(std::move(first));
    for (int i = 1; i < std::max(1, connections); ++i) {
      idle_.push_back(std::make_unique<Connection>(conninfo));
      idle_.back()->prepare_all();
    }
  }

  void touch_player(const std::string& fid, std::int64_t now_ms) override {
    Lease c(*this);
    c->run("touch", {fid, std::to_string(now_ms)});
  }

  bool submit_score(const std::string& fid, int score, const std::string& name,
                    std::int64_t now_ms) override {
    Lease c(*this);
    c->exec("BEGIN");
    try {
      std::string now = std::to_string(now_ms);
      c->run("touch", {fid, now});
      Result old = c->run("select_player", {fid});
      bool had_best = old.rows() == 1 && !old.null(0, 0);
      std::int64_t best = had_best ? old.integer(0, 0) : 0;
      std::int64_t reached = had_best ? old.integer(0, 1) : 0;
      std::string old_name = old.rows() == 1 ? old.text(0, 2) : std::string();
      bool improved = !had_best || score > best;
      if (improved) {
        reached = c->run("next_reached", {}).integer(0, 0);
        best = score;
      }
      c->run("update_player",
             {name, std::to_string(best), std::to_string(reached), now, fid});
      c->exec("COMMIT");
      return improved || name != old_name;
    } catch (...) {
      try {
        c->exec("ROLLBACK");
      } catch (const StorageError&) {
        // the first error is the one worth reporting
      }
      throw;
    }
  }

  std::vector<TopRow> top(int count) override {
    Lease c(*this);
    Result r = c->run("top", {std::to_string(count)});
    std::vector<TopRow> rows;
    for (int i = 0; i < r.rows(); ++i)
      rows.push_back({r.text(i, 0), int(r.integer(i, 1)), r.text(i, 2)});
    return rows;
  }

  void add_puzzle(const Puzzle& p) override {
    Lease c(*this);
    c->run("add_puzzle", {p.fid, p.answer, p.clue1, p.clue2, p.clue3, p.address,
                          std::to_string(p.received_ms)});
  }

  std::vector<Puzzle> puzzles() override {
    Lease c(*this);
    Result r = c->run("puzzles", {});
    std::vector<Puzzle> out;
    for (int i = 0; i < r.rows(); ++i)
      out.push_back({r.integer(i, 0), r.text(i, 1), r.text(i, 2), r.text(i, 3), r.text(i, 4),
                     r.text(i, 5), r.text(i, 6), r.integer(i, 7)});
    return out;
  }

  bool shared() const override { return true; }

  void ping() override {
    Lease c(*this);
    c->exec("SELECT 1");
  }

 private:
  // A connection borrowed from the pool for one operation.
  class Lease {
   public:
    explicit Lease(PostgresStorage& s) : s_(s) {
      std::unique_lock lock(s_.mu_);
      s_.cv_.wait(lock, [&] { return !s_.idle_.empty(); });
      c_ = std::move(s_.idle_.back());
      s_.idle_.pop_back();
      lock.unlock();
      timed_.emplace(s_.metrics_);
      c_->heal();
    }
    ~Lease() {
      std::lock_guard lock(s_.mu_);
      s_.idle_.push_back(std::move(c_));
      s_.cv_.notify_one();
    }
    Connection* operator->() { return c_.get(); }

   private:
    PostgresStorage& s_;
    std::unique_ptr<Connection> c_;
    std::optional<DatabaseTimer> timed_;  // from the connection's lease, not the wait for one
  };

  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<std::unique_ptr<Connection>> idle_;
};

}  // namespace

std::unique_ptr<Storage> open_postgres(const std::string& conninfo, int connections) {
  return std::make_unique<PostgresStorage>(conninfo, connections);
}

}  // namespace q::server
