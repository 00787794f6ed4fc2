// SQLite: one writing connection in WAL mode (SQLite serialises writers anyway) fed by group
// commit, and one reading connection beside it, which WAL lets read while a commit syncs.
// synchronous=FULL: a commit is on disk, not only in the OS cache, before a 200 goes out, so
// an acknowledged score survives a power cut as well as a crash.
#include <sqlite3.h>

#include <condition_variable>
#include <unordered_map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "server/group_commit.h"
#include "server/metrics.h"
#include "server/schema.h"
#include "server/storage.h"

namespace q::server {
namespace {

// Owns one prepared statement, which must be finalized before its connection closes. If preparing
// fails SQLite leaves the handle null, so the throw leaks nothing.
class Statement {
 public:
  Statement(sqlite3* db, const std::string& sql) {
    if (sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &st_, nullptr) != SQLITE_OK)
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
  // Holds raw handles, and the destructor resets the shared statement: only one Run at a time may
  // use a given statement, under the lock that guards its connection.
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
    std::string msg = std::string("sqlite step: ") + sqlite3_errmsg(db_);
    // Past the deadline, or another process holding the lock longer than it.
    if (rc == SQLITE_INTERRUPT || rc == SQLITE_BUSY) throw StorageUnavailable(msg);
    throw StorageError(msg);
  }
  void done() {
    while (row()) {
    }
  }
  std::string col_text(int i) {
    // The text is fetched before its size, because fetching may convert the value and the size
    // must be that of the result. NULL comes back as an empty string.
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

// One connection and its statements, prepared once.
class Db {
 public:
  Db(const std::string& path, std::chrono::milliseconds timeout) {
    // NOMUTEX drops SQLite's own locking of the connection, so SqliteStorage's mutexes must keep
    // two threads from using it at once.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
      // A failed open can still leave a handle, which must be closed here as the destructor will
      // not run; the message belongs to the handle and is copied first.
      std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      throw StorageError("cannot open " + path + ": " + msg);
    }
    sqlite3_busy_timeout(db_, int(timeout.count()));
  }
  ~Db() {
    statements_.clear();
    sqlite3_close(db_);
  }
  sqlite3* get() { return db_; }
  void exec(const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
      std::string msg = err ? err : "unknown error";
      sqlite3_free(err);
      throw StorageError("sqlite: " + msg);
    }
  }
  // Keyed by the text's address: every text is a constant that outlives the connection.
  Run run(const char* sql) {
    // The lookup compares addresses, not contents. The "$N" text is rewritten once, on first use,
    // and the numbered form lets one bound value serve every place its number appears.
    auto it = statements_.find(sql);
    if (it == statements_.end())
      it = statements_.emplace(sql, std::make_unique<Statement>(db_, sql::for_sqlite(sql))).first;
    return Run(db_, *it->second);
  }

 private:
  sqlite3* db_ = nullptr;
  std::unordered_map<const char*, std::unique_ptr<Statement>> statements_;
};

// Interrupts the writing connection's statement once its deadline has passed.
class Interrupter {
 public:
  explicit Interrupter(sqlite3* db) : db_(db), thread_([this] { loop(); }) {}
  ~Interrupter() {
    {
      std::lock_guard lock(mu_);
      stop_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }
  void arm(std::chrono::steady_clock::time_point t) {
    std::lock_guard lock(mu_);
    deadline_ = t;
    cv_.notify_all();
  }
  // Needs no notification: the loop wakes at the old deadline, finds none set and goes back to
  // waiting. The interrupt is sent with mu_ held, so once this returns no late one can hit a later
  // statement.
  void disarm() {
    std::lock_guard lock(mu_);
    deadline_.reset();
  }

 private:
  void loop() {
    std::unique_lock lk(mu_);
    while (!stop_) {
      if (!deadline_) {
        cv_.wait(lk);
      } else if (cv_.wait_until(lk, *deadline_) == std::cv_status::timeout && deadline_ &&
                 std::chrono::steady_clock::now() >= *deadline_) {
        // The second look at the deadline and the clock skips one that was cleared or moved while
        // the wait ended. Clearing it after firing limits each arm() to one interrupt, so a
        // ROLLBACK that follows is not cut off as well.
        sqlite3_interrupt(db_);
        deadline_.reset();
      }
    }
  }
  sqlite3* db_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::optional<std::chrono::steady_clock::time_point> deadline_;
  bool stop_ = false;
  std::thread thread_;
};

class SqliteStorage final : public Storage {
 public:
  SqliteStorage(const std::string& path, const StorageOptions& o)
      : hold_(o.hold),
        timeout_ms_(o.timeout.count()),
        writer_(path, o.timeout),
        commits_([this](GroupCommit::Batch& b, auto deadline, GroupCommit::Rows& rows) { run(b, deadline, rows); },
                 [this](const GroupCommit::Rows& rows) { committed(rows); }, o.timeout) {
    writer_.exec("PRAGMA journal_mode=WAL");
    writer_.exec("PRAGMA synchronous=FULL");
    writer_.exec(sql::sqlite_schema().c_str());
    std::set<std::string> have;
    {
      sqlite3_stmt* st = nullptr;
      // SQLite has no ADD COLUMN IF NOT EXISTS, so the present columns are listed first; column 1
      // of table_info is the name.
      sqlite3_prepare_v2(writer_.get(), "PRAGMA table_info(players)", -1, &st, nullptr);
      while (st && sqlite3_step(st) == SQLITE_ROW)
        have.insert(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
      sqlite3_finalize(st);
    }
    for (const auto& c : sql::kAddedColumns)
      if (!have.count(c.name))
        writer_.exec(("ALTER TABLE players ADD COLUMN " + std::string(c.name) + " " + c.type).c_str());
    sqlite3_stmt* st = nullptr;
    // Two-argument MAX is a plain function, the inner ones aggregates. With the highest reached at
    // 41 and held_reached at 57 numbering resumes at 58, so a held score approved later keeps a
    // place of its own; an empty table gives 0 and starts at 1.
    sqlite3_prepare_v2(writer_.get(),
                       "SELECT MAX(COALESCE(MAX(reached), 0), COALESCE(MAX(held_reached), 0)) FROM players",
                       -1, &st, nullptr);
    if (st && sqlite3_step(st) == SQLITE_ROW) next_reached_ = sqlite3_column_int64(st, 0) + 1;
    sqlite3_finalize(st);
    // An in-memory database exists only on its own connection.
    if (path != ":memory:" && !path.empty()) reader_.emplace(path, o.timeout);
    interrupter_.emplace(writer_.get());
  }

  void touch_player(const std::string& fid, std::int64_t now_ms) override {
    // Captures by value throughout: a caller past its deadline returns while its write may
    // still run.
    commits_.write(fid, [this, fid, now_ms](std::vector<Ranked>&) {
      writer_.run(sql::kTouch).text(1, fid).integer(2, now_ms).done();
    });
  }

  void submit_score_async(const std::string& fid, int score, const std::string& name, std::int64_t now_ms,
                          Submitted done) override {
    auto work = [this, fid, score, name, now_ms](GroupCommit::Rows& rows) {
      // Touching first creates the row for a new player, so the UPDATE below has one to match.
      writer_.run(sql::kTouch).text(1, fid).integer(2, now_ms).done();
      Run r = writer_.run(submit_sql_.c_str());
      r.text(1, fid).integer(2, score).text(3, name).integer(4, now_ms);
      r.integer(5, hold_.first).integer(6, hold_.rise).integer(7, hold_.window_ms);
      // The number is spent even when the score is held, banned or no improvement; only the order
      // of reached matters, so gaps change nothing.
      r.integer(8, next_reached_++);
      if (!r.row()) throw StorageError("sqlite: player missing");
      auto out = Outcome(r.col_int(0));
      // The stored row is reported, not the submission: with a best of 300, an accepted 250 passes
      // on 300 and its old reached but the new name. Held and banned results add no row.
      if (out == Outcome::kAccepted && !r.col_null(1))
        rows.push_back({fid, int(r.col_int(1)), r.col_int(2), r.col_text(3)});
      return out;
    };
    commits_.submit_score(fid, std::move(work), std::move(done));
  }

  std::vector<Ranked> top(int count) override {
    // Declared before the Run, so the lock outlives the reset in its destructor.
    auto [db, lock] = reading();
    DatabaseTimer timed(metrics_);
    std::vector<Ranked> rows;
    Run r = db.run(sql::kTop);
    r.integer(1, count);
    while (r.row()) rows.push_back({r.col_text(0), int(r.col_int(1)), r.col_int(2), r.col_text(3)});
    return rows;
  }

  void add_puzzle(const Puzzle& p) override {
    commits_.write("", [this, p](std::vector<Ranked>&) {
      writer_.run(sql::kAddPuzzle)
          .text(1, p.fid).text(2, p.answer).text(3, p.clue1).text(4, p.clue2).text(5, p.clue3)
          .text(6, p.address).integer(7, p.received_ms)
          .done();
    });
  }

  std::vector<Puzzle> puzzles() override {
    auto [db, lock] = reading();
    std::vector<Puzzle> out;
    Run r = db.run(sql::kPuzzles);
    while (r.row())
      out.push_back({r.col_int(0), r.col_text(1), r.col_text(2), r.col_text(3), r.col_text(4),
                     r.col_text(5), r.col_text(6), r.col_int(7)});
    return out;
  }

  std::vector<Held> held() override {
    auto [db, lock] = reading();
    std::vector<Held> out;
    Run r = db.run(sql::kHeld);
    // A player without a best gets -1, since 0 is a score one can have.
    while (r.row())
      out.push_back({r.col_text(0), int(r.col_int(1)), r.col_text(2), r.col_int(3),
                     r.col_null(4) ? -1 : int(r.col_int(4)), r.col_text(5)});
    return out;
  }

  bool moderate(const std::string& action, const std::string& fid, const std::string& arg,
                std::int64_t now_ms) override {
    const char* text = action == "approve" ? sql::kApprove : action == "ban" ? sql::kBan
                     : action == "unban"   ? sql::kUnban   : action == "rename" ? sql::kRename
                     : action == "remove"  ? sql::kRemove  : nullptr;
    if (!text) throw StorageError("unknown moderation action " + action);
    // Shared with the queued write, because a caller that gives up at the deadline may leave it to
    // run later and set this.
    auto matched = std::make_shared<bool>(false);
    commits_.write(fid, [=, this](std::vector<Ranked>&) {
      bool hit;
      {
        // The Run ends with this block, resetting the UPDATE before the log row is written. Both
        // belong to one callback, and the log gets a row only when a player matched. Nothing is
        // put in the rows argument, so the top list learns of the change at a refresh.
        Run r = writer_.run(text);
        r.text(1, fid);
        if (action == "ban") r.integer(2, now_ms);
        if (action == "rename") r.text(2, arg);
        hit = r.row();
      }
      if (hit)
        writer_.run(sql::kLogAction).integer(1, now_ms).text(2, action).text(3, fid).text(4, arg).done();
      *matched = hit;
    });
    return *matched;
  }

  // On the writing connection: a commit stuck on its sync makes the database not answer.
  void ping() override {
    std::unique_lock lock(write_mu_, std::defer_lock);
    if (!lock.try_lock_for(std::chrono::milliseconds(timeout_ms_)))
      throw StorageUnavailable("sqlite: the writer is busy past the deadline");
    writer_.run("SELECT 1").done();
  }

 private:
  // Carries out one batch for commits_. The lock comes before arm(), so the deadline interrupts
  // this batch and not whatever else held the connection, and both exits disarm before the lock is
  // let go.
  void run(GroupCommit::Batch& batch, GroupCommit::Clock::time_point deadline, GroupCommit::Rows& rows) {
    std::lock_guard lock(write_mu_);
    DatabaseTimer timed(metrics_);
    if (metrics_) metrics_->commit_batch(int(batch.size()));
    interrupter_->arm(deadline);
    // IMMEDIATE takes the write lock at the start, so another process holding it shows up here and
    // not halfway through the batch.
    Transaction tx{[&] { writer_.run("BEGIN IMMEDIATE").done(); },
                   [&] { writer_.run("COMMIT").done(); },
                   [&] { writer_.run("ROLLBACK").done(); }};
    try {
      run_batch(batch, tx, rows);
    } catch (...) {
      interrupter_->disarm();
      throw;
    }
    interrupter_->disarm();
  }
  std::pair<Db&, std::unique_lock<std::timed_mutex>> reading() {
    // Without a reader_, reads share the writing connection and so wait for batches.
    if (reader_) return {*reader_, std::unique_lock(read_mu_)};
    return {writer_, std::unique_lock(write_mu_)};
  }

  HoldRule hold_;
  // Db::run() keys its statement by this string's address, so it must stay unmodified and be
  // declared before writer_.
  const std::string submit_sql_ = sql::with_next(sql::kSubmit, "$8");
  std::int64_t timeout_ms_;
  std::timed_mutex write_mu_;  // the writing connection: a batch, or an in-memory database's read
  Db writer_;
  std::int64_t next_reached_ = 1;
  std::timed_mutex read_mu_;
  std::optional<Db> reader_;
  std::optional<Interrupter> interrupter_;
  // Declared last so it is destroyed first, while the connections, locks and interrupter its
  // callbacks use still exist.
  GroupCommit commits_;
};

}  // namespace

std::unique_ptr<Storage> open_sqlite(const std::string& path, const StorageOptions& options) {
  return std::make_unique<SqliteStorage>(path, options);
}

}  // namespace q::server
