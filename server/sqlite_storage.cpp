// SQLite: one connection in WAL mode behind a mutex (SQLite serialises writers anyway), with
// concurrent writes committed in groups.
// synchronous=FULL: a commit is on disk, not only in the OS cache, before a 200 goes out, so
// an acknowledged score survives a power cut as well as a crash.
#include <sqlite3.h>

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <vector>

#include "server/metrics.h"
#include "server/storage.h"

namespace q::server {
namespace {

const char* const kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS players (
  fid TEXT PRIMARY KEY,
  name TEXT NOT NULL DEFAULT '',
  best INTEGER,
  reached INTEGER,
  first_seen INTEGER NOT NULL,
  last_seen INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS players_rank ON players (best DESC, reached ASC, fid ASC);
CREATE TABLE IF NOT EXISTS counters (k TEXT PRIMARY KEY, n INTEGER NOT NULL);
INSERT OR IGNORE INTO counters VALUES ('reached', 0);
CREATE TABLE IF NOT EXISTS puzzles (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  fid TEXT NOT NULL,
  answer TEXT NOT NULL,
  clue1 TEXT NOT NULL,
  clue2 TEXT NOT NULL,
  clue3 TEXT NOT NULL,
  address TEXT NOT NULL,
  received_ms INTEGER NOT NULL);
)SQL";

class Statement {
 public:
  Statement(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &st_, nullptr) != SQLITE_OK)
      throw StorageError(std::string("sqlite prepare: ") + sqlite3_errmsg(db));
  }
  ~Statement() { sqlite3_finalize(st_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  sqlite3_stmt* get() { return st_; }

 private:
  sqlite3_stmt* st_ = nullptr;
};

// Binds, steps and resets on every exit, so a statement is never left half-run.
class Run {
 public:
  Run(sqlite3* db, Statement& s) : db_(db), st_(s.get()) {}
  ~Run() {
    sqlite3_reset(st_);
    sqlite3_clear_bindings(st_);
  }
  Run& text(int i, const std::string& v) {
    check(sqlite3_bind_text(st_, i, v.data(), int(v.size()), SQLITE_TRANSIENT));
    return *this;
  }
  Run& integer(int i, std::int64_t v) {
    check(sqlite3_bind_int64(st_, i, v));
    return *this;
  }
  bool row() {
    int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw StorageError(std::string("sqlite step: ") + sqlite3_errmsg(db_));
  }
  void done() {
    while (row()) {
    }
  }
  std::string col_text(int i) {
    auto p = reinterpret_cast<const char*>(sqlite3_column_text(st_, i));
    return p ? std::string(p, sqlite3_column_bytes(st_, i)) : std::string();
  }
  std::int64_t col_int(int i) { return sqlite3_column_int64(st_, i); }
  bool col_null(int i) { return sqlite3_column_type(st_, i) == SQLITE_NULL; }

 private:
  void check(int rc) {
    if (rc != SQLITE_OK) throw StorageError(std::string("sqlite bind: ") + sqlite3_errmsg(db_));
  }
  sqlite3* db_;
  sqlite3_stmt* st_;
};

class SqliteStorage final : public Storage {
 public:
  explicit SqliteStorage(const std::string& path) {
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
      std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      throw StorageError("cannot open " + path + ": " + msg);
    }
    try {
      exec("PRAGMA journal_mode=WAL");
      exec("PRAGMA synchronous=FULL");
      exec("PRAGMA busy_timeout=5000");
      exec(kSchema);
      prepare();
    } catch (...) {
      statements_reset();
      sqlite3_close(db_);
      throw;
    }
  }
  ~SqliteStorage() override {
    statements_reset();
    sqlite3_close(db_);
  }

  void touch_player(const std::string& fid, std::int64_t now_ms) override {
    write([&] { Run(db_, *touch_).text(1, fid).integer(2, now_ms).done(); });
  }

  bool submit_score(const std::string& fid, int score, const std::string& name,
                    std::int64_t now_ms) override {
    bool changed = false;
    write([&] {
      Run(db_, *touch_).text(1, fid).integer(2, now_ms).done();
      bool had_best = false;
      std::int64_t best = 0, reached = 0;
      std::string old_name;
      {
        Run r(db_, *select_player_);
        r.text(1, fid);
        if (r.row()) {
          had_best = !r.col_null(0);
          best = r.col_int(0);
          reached = r.col_int(1);
          old_name = r.col_text(2);
        }
      }
      bool improved = !had_best || score > best;
      if (improved) {
        Run r(db_, *next_reached_);
        if (!r.row()) throw StorageError("sqlite: counter missing");
        reached = r.col_int(0);
        best = score;
      }
      Run(db_, *update_player_)
          .text(1, name).integer(2, best).integer(3, reached).integer(4, now_ms).text(5, fid)
          .done();
      changed = improved || name != old_name;
    });
    return changed;
  }

  std::vector<TopRow> top(int count) override {
    std::lock_guard lock(mu_);
    DatabaseTimer timed(metrics_);
    std::vector<TopRow> rows;
    Run r(db_, *top_);
    r.integer(1, count);
    while (r.row()) rows.push_back({r.col_text(0), int(r.col_int(1)), r.col_text(2)});
    return rows;
  }

  void add_puzzle(const Puzzle& p) override {
    write([&] {
      Run(db_, *add_puzzle_)
          .text(1, p.fid).text(2, p.answer).text(3, p.clue1).text(4, p.clue2).text(5, p.clue3)
          .text(6, p.address).integer(7, p.received_ms)
          .done();
    });
  }

  std::vector<Puzzle> puzzles() override {
    std::lock_guard lock(mu_);
    std::vector<Puzzle> out;
    Run r(db_, *puzzles_);
    while (r.row())
      out.push_back({r.col_int(0), r.col_text(1), r.col_text(2), r.col_text(3), r.col_text(4),
                     r.col_text(5), r.col_text(6), r.col_int(7)});
    return out;
  }

  bool shared() const override { return false; }

  void ping() override {
    std::lock_guard lock(mu_);
    exec("SELECT 1");
  }

 private:
  struct Pending {
    std::function<void()> work;
    bool done = false;
    std::exception_ptr error;
  };

  // Group commit: writers that arrive while a commit is going to disk wait, then go into
  // the next transaction together, so one sync serves them all; each write has its own
  // savepoint, so one that fails takes no other with it, and each caller returns only once
  // the transaction holding its write is committed.
  void write(std::function<void()> work) {
    Pending me;
    me.work = std::move(work);
    std::unique_lock lk(queue_mu_);
    queue_.push_back(&me);
    while (!me.done) {
      if (leading_) {
        queue_cv_.wait(lk);
        continue;
      }
      leading_ = true;
      std::vector<Pending*> batch;
      batch.swap(queue_);
      lk.unlock();
      commit_batch(batch);
      lk.lock();
      for (Pending* p : batch) p->done = true;
      leading_ = false;
      queue_cv_.notify_all();
    }
    lk.unlock();
    if (me.error) std::rethrow_exception(me.error);
  }

  void commit_batch(const std::vector<Pending*>& batch) {
    std::lock_guard lock(mu_);
    DatabaseTimer timed(metrics_);
    if (metrics_) metrics_->commit_batch(int(batch.size()));
    auto fail_all = [&](std::exception_ptr e) {
      for (Pending* p : batch)
        if (!p->error) p->error = e;
    };
    try {
      Run(db_, *begin_).done();
    } catch (...) {
      return fail_all(std::current_exception());
    }
    for (Pending* p : batch) {
      try {
        Run(db_, *savepoint_).done();
        p->work();
        Run(db_, *release_).done();
      } catch (...) {
        p->error = std::current_exception();
        try {
          Run(db_, *rollback_to_).done();
          Run(db_, *release_).done();
        } catch (const StorageError&) {
          // the COMMIT below fails too, and reports it for every write
        }
      }
    }
    try {
      Run(db_, *commit_).done();
    } catch (...) {
      fail_all(std::current_exception());
      try {
        Run(db_, *rollback_).done();
      } catch (const StorageError&) {
        // the first error is the one worth reporting
      }
    }
  }

  void exec(const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
      std::string msg = err ? err : "unknown error";
      sqlite3_free(err);
      throw StorageError("sqlite: " + msg);
    }
  }
  void prepare() {
    auto p = [&](const char* sql) { return std::make_unique<Statement>(db_, sql); };
    begin_ = p("BEGIN IMMEDIATE");
    commit_ = p("COMMIT");
    rollback_ = p("ROLLBACK");
    savepoint_ = p("SAVEPOINT one_write");
    release_ = p("RELEASE one_write");
    rollback_to_ = p("ROLLBACK TO one_write");
    touch_ = p("INSERT INTO players (fid, first_seen, last_seen) VALUES (?1, ?2, ?2) "
               "ON CONFLICT (fid) DO UPDATE SET last_seen = excluded.last_seen");
    select_player_ = p("SELECT best, reached, name FROM players WHERE fid = ?1");
    next_reached_ = p("UPDATE counters SET n = n + 1 WHERE k = 'reached' RETURNING n");
    update_player_ = p("UPDATE players SET name = ?1, best = ?2, reached = ?3, last_seen = ?4 "
                       "WHERE fid = ?5");
    top_ = p("SELECT fid, best, name FROM players WHERE best IS NOT NULL "
             "ORDER BY best DESC, reached ASC, fid ASC LIMIT ?1");
    add_puzzle_ = p("INSERT INTO puzzles (fid, answer, clue1, clue2, clue3, address, received_ms) "
                    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    puzzles_ = p("SELECT id, fid, answer, clue1, clue2, clue3, address, received_ms "
                 "FROM puzzles ORDER BY id");
  }
  void statements_reset() {
    for (auto* s : {&begin_, &commit_, &rollback_, &savepoint_, &release_, &rollback_to_, &touch_, &select_player_, &next_reached_,
                    &update_player_, &top_, &add_puzzle_, &puzzles_})
      s->reset();
  }

  std::mutex queue_mu_;
  std::condition_variable queue_cv_;
  std::vector<Pending*> queue_;
  bool leading_ = false;

  std::mutex mu_;  // the connection: a batch being committed, or a read
  sqlite3* db_ = nullptr;
  std::unique_ptr<Statement> begin_, commit_, rollback_, savepoint_, release_, rollback_to_, touch_, select_player_, next_reached_,
      update_player_, top_, add_puzzle_, puzzles_;
};

}  // namespace

std::unique_ptr<Storage> open_sqlite(const std::string& path) {
  return std::make_unique<SqliteStorage>(path);
}

}  // namespace q::server
