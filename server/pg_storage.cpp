// PostgreSQL: the same tables as SQLite, a small pool of connections, every statement
// prepared on each connection. Several server processes may share one database. Every call
// waits on the socket with a deadline, so a database that stops answering (even one stopped
// outright, which no server-side timeout can help) costs a request 503, not a hang.
#include <libpq-fe.h>
#include <poll.h>

#include <cerrno>
#include <string_view>

#include <condition_variable>
#include <mutex>
#include <optional>

#include "server/group_commit.h"
#include "server/log.h"
#include "server/metrics.h"
#include "server/schema.h"
#include "server/storage.h"

namespace q::server {
namespace {

using Clock = std::chrono::steady_clock;

// The name is the key that run() sends to the server, so it must match the string at each call
// site.
struct Prepared {
  const char* name;
  std::string sql;
};
// Built once, on first use, and shared by all connections. The names "approve", "unban" and
// "remove" must equal the action words, because moderate() passes the action itself as the
// statement name.
const std::vector<Prepared>& statements() {
  static const std::vector<Prepared> all = {
      {"touch", sql::kTouch},
      {"submit", sql::with_next(sql::kSubmit, "nextval('reached_seq')")},
      {"top", sql::kTop},
      {"add_puzzle", sql::kAddPuzzle},
      {"puzzles", sql::kPuzzles},
      {"held", sql::kHeld},
      {"approve", sql::kApprove},
      {"ban", sql::kBan},
      {"unban", sql::kUnban},
      {"rename", sql::kRename},
      {"remove", sql::kRemove},
      {"log_action", sql::kLogAction},
  };
  return all;
}

// Sole owner of one libpq result. A move empties the source, and PQclear accepts null, so the
// result is freed exactly once.
class Result {
 public:
  explicit Result(PGresult* r) : r_(r) {}
  Result(Result&& o) noexcept : r_(o.r_) { o.r_ = nullptr; }
  ~Result() { PQclear(r_); }
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;
  int rows() const { return PQntuples(r_); }
  std::string text(int row, int col) const {
    return std::string(PQgetvalue(r_, row, col), PQgetlength(r_, row, col));
  }
  bool null(int row, int col) const { return PQgetisnull(r_, row, col); }
  // A NULL column reads as empty text, on which stoll throws, so a column that may be NULL needs
  // null() asked first.
  std::int64_t integer(int row, int col) const { return std::stoll(text(row, col)); }

 private:
  PGresult* r_;
};

// One session with the server, without a lock of its own: one thread at a time may use it, which
// Lease arranges. broken_ means the session must be replaced, prepared_ that it holds the
// statements run() names.
class Connection {
 public:
  // `debug_log` says, when a notice arrives, whether it is logged.
  Connection(const std::string& conninfo, std::chrono::milliseconds timeout, const bool* debug_log)
      : conninfo_(conninfo), timeout_(timeout), debug_log_(debug_log) {
    open();
  }
  ~Connection() { PQfinish(c_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  void exec(const char* sql, Clock::time_point deadline) {
    if (!PQsendQuery(c_, sql)) fail("send");
    wait(sql, deadline);
  }
  // Every value goes in as a bound parameter, in text form.
  Result run(const char* name, std::initializer_list<std::string> params, Clock::time_point deadline) {
    // These pointers borrow from the strings in params, which live until the call ends.
    std::vector<const char*> values;
    std::vector<int> lengths;
    for (const auto& p : params) {
      values.push_back(p.c_str());
      lengths.push_back(int(p.size()));
    }
    // The null format array marks every parameter as text, and the final 0 asks for text results,
    // which Result::integer parses.
    if (!PQsendQueryPrepared(c_, name, int(values.size()), values.data(), lengths.data(), nullptr, 0))
      fail(name);
    return wait(name, deadline);
  }
  // A connection that dropped or was given up on is opened again before its next use.
  void ready() {
    // Prepared statements live in the server's session, so a new connection has none and prepared_
    // must be cleared along with the old one.
    if (broken_ || PQstatus(c_) != CONNECTION_OK) {
      PQfinish(c_);
      c_ = nullptr;
      prepared_ = false;
      open();
    }
    if (!prepared_) prepare_all();
  }

 private:
  // The connect timeout is rounded up to whole seconds: 2500 ms gives (2500 + 999) / 1000 = 3,
  // while 800 ms gives 1 and is raised to 2.
  void open() {
    // libpq counts whole seconds and no fewer than two.
    std::string secs = std::to_string(std::max<long long>(2, (timeout_.count() + 999) / 1000));
    const char* keys[] = {"dbname", "connect_timeout", nullptr};
    const char* values[] = {conninfo_.c_str(), secs.c_str(), nullptr};
    // The 1 lets dbname hold a whole connection string. connect_timeout stands after it in the
    // arrays, so it overrides one given in that string.
    c_ = PQconnectdbParams(keys, values, 1);
    // Stays true until the session is fully set up, so a failure below makes the next ready()
    // start over with a fresh connection.
    broken_ = true;
    if (PQstatus(c_) != CONNECTION_OK)
      throw StorageUnavailable("postgresql: " + std::string(PQerrorMessage(c_)));
    // libpq would print every notice (a CREATE ... IF NOT EXISTS that skips, say) to stderr.
    PQsetNoticeProcessor(c_, &Connection::notice, const_cast<bool*>(debug_log_));
    auto deadline = Clock::now() + timeout_;
    // Has the server cancel a statement that runs too long, where the deadline in wait() only
    // stops this side from waiting. A bare number is read as milliseconds.
    exec(("SET statement_timeout = " + std::to_string(timeout_.count())).c_str(), deadline);
    broken_ = false;
  }

 public:
  // One deadline covers all the statements together. The storage constructor calls this directly,
  // so a statement the server rejects stops the start instead of failing a later request.
  void prepare_all() {
    auto deadline = Clock::now() + timeout_;
    for (const auto& p : statements()) {
      // No parameter types are given, so the server infers them from the SQL and converts the text
      // values that run() sends.
      if (!PQsendPrepare(c_, p.name, p.sql.c_str(), 0, nullptr)) fail(p.name);
      wait(p.name, deadline);
    }
    prepared_ = true;
  }

 private:
  static void notice(void* debug_log, const char* message) {
    // The flag is read through the pointer at each notice, so changing it affects connections that
    // are already open.
    if (!*static_cast<const bool*>(debug_log)) return;
    std::string_view m(message);
    while (!m.empty() && m.back() == '\n') m.remove_suffix(1);
    log_line("debug: postgresql: " + std::string(m));
  }
  // For failures of the connection itself, not of the SQL: marking it broken makes ready() reopen
  // it before the next use.
  [[noreturn]] void fail(const char* what) {
    broken_ = true;
    throw StorageUnavailable(std::string("postgresql ") + what + ": " + PQerrorMessage(c_));
  }
  // Collects the answer to the command just sent. It polls until libpq has a result buffered,
  // drains what follows, then returns the first result or throws. StorageUnavailable covers a
  // timeout or a lost connection; StorageError means the server refused the statement but the
  // connection still works.
  Result wait(const char* what, Clock::time_point deadline) {
    while (PQisBusy(c_)) {
      // Recomputed on each pass, so partial data or an interrupted poll does not extend the
      // deadline. The cast truncates: 0.6 ms left becomes 0 and counts as expired.
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      pollfd p{PQsocket(c_), POLLIN, 0};
      int n = left.count() > 0 ? poll(&p, 1, int(left.count())) : 0;
      if (n == 0) {
        // Whatever the database does with it now, this connection's state is unknown.
        broken_ = true;
        throw StorageUnavailable(std::string("postgresql ") + what + ": database timeout");
      }
      if (n < 0 && errno != EINTR) fail(what);
      if (n > 0 && !PQconsumeInput(c_)) fail(what);
    }
    PGresult* first = nullptr;
    // libpq accepts no new command until PQgetResult has returned null, so later results are read
    // and freed too.
    while (PGresult* r = PQgetResult(c_)) {
      if (!first) first = r;
      else PQclear(r);
    }
    // A null result reports PGRES_FATAL_ERROR, so it also takes the error branch.
    auto s = PQresultStatus(first);
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) {
      // The message is copied and the state compared before PQclear, since both point into the
      // result it frees.
      std::string msg = first ? PQresultErrorMessage(first) : PQerrorMessage(c_);
      const char* state = first ? PQresultErrorField(first, PG_DIAG_SQLSTATE) : nullptr;
      bool cancelled = state && std::string_view(state) == "57014";  // statement_timeout
      PQclear(first);
      if (PQstatus(c_) != CONNECTION_OK) broken_ = true;
      std::string text = std::string("postgresql ") + what + ": " + msg;
      if (cancelled || broken_) throw StorageUnavailable(text);
      throw StorageError(text);
    }
    return Result(first);
  }

  std::string conninfo_;
  std::chrono::milliseconds timeout_;
  const bool* debug_log_;
  PGconn* c_ = nullptr;
  bool broken_ = true, prepared_ = false;
};

// Reads lease a connection and run at once; writes are handed to commits_, which calls run() to
// execute a batch of them in one transaction.
class PostgresStorage final : public Storage {
 public:
  PostgresStorage(const std::string& conninfo, const StorageOptions& o)
      : conninfo_(conninfo), o_(o),
        commits_([this](GroupCommit::Batch& b, Clock::time_point deadline, GroupCommit::Rows& rows) { run(b, deadline, rows); },
                 [this](const GroupCommit::Rows& rows) { committed(rows); },
                 o.timeout) {
    auto first = std::make_unique<Connection>(conninfo, o.timeout, &debug_log_);
    // A fresh full timeout for each setup statement, including the wait for the lock.
    auto deadline = [&] { return Clock::now() + o.timeout; };
    // Servers starting side by side would race on CREATE ... IF NOT EXISTS.
    first->exec("SELECT pg_advisory_lock(8123001)", deadline());
    try {
      first->exec(sql::postgres_schema().c_str(), deadline());
      for (const auto& c : sql::kAddedColumns)
        first->exec(("ALTER TABLE players ADD COLUMN IF NOT EXISTS " + std::string(c.name) + " " +
                     c.type).c_str(), deadline());
    } catch (...) {
      first->exec("SELECT pg_advisory_unlock(8123001)", deadline());
      throw;
    }
    // The lock belongs to the session, and this connection lives on in the pool, so without the
    // release other servers would wait for it at their start.
    first->exec("SELECT pg_advisory_unlock(8123001)", deadline());
    // Only possible once the schema exists, because the server resolves table and column names
    // while preparing.
    first->prepare_all();
    idle_.push_back(std::move(first));
    // Starts at 1 because the first connection is already in the pool: connections = 4 opens three
    // more, and 0 still leaves one.
    for (int i = 1; i < std::max(1, o.connections); ++i) {
      idle_.push_back(std::make_unique<Connection>(conninfo, o.timeout, &debug_log_));
      idle_.back()->prepare_all();
    }
  }

  void touch_player(const std::string& fid, std::int64_t now_ms) override {
    // The job runs inside run(), which sets tx_ and deadline_ beforehand; neither is usable
    // outside a batch.
    commits_.write(fid, [this, fid, now_ms](std::vector<Ranked>&) {
      tx_->run("touch", {fid, std::to_string(now_ms)}, deadline_);
    });
  }

  void submit_score_async(const std::string& fid, int score, const std::string& name, std::int64_t now_ms,
                          Submitted done) override {
    // Everything is captured by value, since the job may run after this call has returned.
    auto work = [this, fid, score, name, now = std::to_string(now_ms)](GroupCommit::Rows& rows) {
      // Comes first so that the player's row exists when "submit" looks for it; no row back from
      // "submit" is therefore an error.
      tx_->run("touch", {fid, now}, deadline_);
      Result r = tx_->run("submit", {fid, std::to_string(score), name, now, std::to_string(o_.hold.first),
                                     std::to_string(o_.hold.rise), std::to_string(o_.hold.window_ms)},
                          deadline_);
      if (r.rows() != 1) throw StorageError("postgresql: player missing");
      // The statement returns the outcome as a number, so its values and those of the Outcome enum
      // must stay in step.
      auto out = Outcome(r.integer(0, 0));
      // Only an accepted score for which the statement returned a ranking adds to rows, the list
      // that GroupCommit passes to committed().
      if (out == Outcome::kAccepted && !r.null(0, 1))
        rows.push_back({fid, int(r.integer(0, 1)), r.integer(0, 2), r.text(0, 3)});
      return out;
    };
    commits_.submit_score(fid, std::move(work), std::move(done));
  }

  std::vector<Ranked> top(int count) override {
    Lease c(*this);
    // Started after the lease, so waiting for a free connection is not counted as database time.
    DatabaseTimer timed(metrics_);
    Result r = c->run("top", {std::to_string(count)}, c.deadline());
    std::vector<Ranked> rows;
    for (int i = 0; i < r.rows(); ++i)
      rows.push_back({r.text(i, 0), int(r.integer(i, 1)), r.integer(i, 2), r.text(i, 3)});
    return rows;
  }

  void add_puzzle(const Puzzle& p) override {
    commits_.write("", [this, p](std::vector<Ranked>&) {
      tx_->run("add_puzzle", {p.fid, p.answer, p.clue1, p.clue2, p.clue3, p.address,
                              std::to_string(p.received_ms)}, deadline_);
    });
  }

  std::vector<Puzzle> puzzles() override {
    Lease c(*this);
    Result r = c->run("puzzles", {}, c.deadline());
    std::vector<Puzzle> out;
    for (int i = 0; i < r.rows(); ++i)
      out.push_back({r.integer(i, 0), r.text(i, 1), r.text(i, 2), r.text(i, 3), r.text(i, 4),
                     r.text(i, 5), r.text(i, 6), r.integer(i, 7)});
    return out;
  }

  std::vector<Held> held() override {
    Lease c(*this);
    Result r = c->run("held", {}, c.deadline());
    std::vector<Held> out;
    for (int i = 0; i < r.rows(); ++i)
      out.push_back({r.text(i, 0), int(r.integer(i, 1)), r.text(i, 2), r.integer(i, 3),
                     r.null(i, 4) ? -1 : int(r.integer(i, 4)), r.text(i, 5)});
    return out;
  }

  bool moderate(const std::string& action, const std::string& fid, const std::string& arg,
                std::int64_t now_ms) override {
    // The action later serves as a statement name, so without this check a word such as "top"
    // would run an unrelated statement.
    if (action != "approve" && action != "ban" && action != "unban" && action != "rename" &&
        action != "remove")
      throw StorageError("unknown moderation action " + action);
    // Read as soon as write() returns, which relies on the job having run by then. The job holds
    // its own reference to it.
    auto matched = std::make_shared<bool>(false);
    commits_.write(fid, [=, this](std::vector<Ranked>&) {
      std::string now = std::to_string(now_ms);
      Result r = action == "ban"      ? tx_->run("ban", {fid, now}, deadline_)
                 : action == "rename" ? tx_->run("rename", {fid, arg}, deadline_)
                                      : tx_->run(action.c_str(), {fid}, deadline_);
      *matched = r.rows() > 0;
      // Logged in the same transaction as the change, so neither is committed without the other.
      // An id that matches nobody leaves no record.
      if (*matched) tx_->run("log_action", {now, action, fid, arg}, deadline_);
    });
    return *matched;
  }

  void ping() override {
    Lease c(*this);
    c->exec("SELECT 1", c.deadline());
  }

 private:
  // A connection borrowed from the pool for one operation.
  class Lease {
   public:
    // The deadline starts before the wait for a connection: with a 5000 ms timeout, 1200 ms of
    // waiting leaves 3800 ms for the statement.
    explicit Lease(PostgresStorage& s) : s_(s), deadline_(Clock::now() + s.o_.timeout) {
      std::unique_lock lock(s_.mu_);
      if (!s_.cv_.wait_until(lock, deadline_, [&] { return !s_.idle_.empty(); }))
        throw StorageUnavailable("postgresql: no connection free within the deadline");
      c_ = std::move(s_.idle_.back());
      s_.idle_.pop_back();
      // ready() may reconnect over the network, and holding the lock meanwhile would stall every
      // other borrower.
      lock.unlock();
      try {
        c_->ready();
      } catch (...) {
        // A destructor does not run when its constructor throws, so without this the pool would
        // lose a connection on each failure.
        give_back();
        throw;
      }
    }
    ~Lease() { give_back(); }
    Connection* operator->() { return c_.get(); }
    Connection* get() { return c_.get(); }
    Clock::time_point deadline() const { return deadline_; }

   private:
    void give_back() {
      if (!c_) return;
      std::lock_guard lock(s_.mu_);
      // A broken connection goes back like any other; the next lease repairs it through ready().
      s_.idle_.push_back(std::move(c_));
      s_.cv_.notify_one();
    }
    PostgresStorage& s_;
    Clock::time_point deadline_;
    std::unique_ptr<Connection> c_;
  };

  // One transaction for the whole batch, on one connection held for it.
  void run(GroupCommit::Batch& batch, Clock::time_point deadline, GroupCommit::Rows& rows) {
    Lease c(*this);
    DatabaseTimer timed(metrics_);
    if (metrics_) metrics_->commit_batch(int(batch.size()));
    tx_ = c.get();
    // The batch's statements follow the deadline GroupCommit passes in, not the one the lease made
    // for itself.
    deadline_ = deadline;
    Transaction tx{[&] { tx_->exec("BEGIN", deadline_); }, [&] { tx_->exec("COMMIT", deadline_); },
                   [&] { tx_->exec("ROLLBACK", deadline_); }};
    try {
      run_batch(batch, tx, rows);
    } catch (...) {
      tx_ = nullptr;
      throw;
    }
    // Cleared before the lease ends, because afterwards another thread may hold that connection.
    tx_ = nullptr;
  }

  std::string conninfo_;
  StorageOptions o_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<std::unique_ptr<Connection>> idle_;
  // Only the thread leading a batch touches these.
  Connection* tx_ = nullptr;
  Clock::time_point deadline_;
  // Declared last so that it is destroyed first, while the pool its callbacks use still exists.
  GroupCommit commits_;
};

}  // namespace

// Returns with the schema in place and the whole pool connected and prepared. A database that
// cannot be reached throws StorageUnavailable; the result is not null.
std::unique_ptr<Storage> open_postgres(const std::string& conninfo, const StorageOptions& options) {
  return std::make_unique<PostgresStorage>(conninfo, options);
}

}  // namespace q::server
