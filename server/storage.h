// The score server's database behind one small interface: SQLite for one machine, PostgreSQL
// when several server processes share one database. Every write is committed before it
// returns, and no call waits on the database longer than the deadline it was opened with.
#pragma once
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace q::server {

class Metrics;

// A player as the top list shows them. `reached` orders ties: lower reached its best first.
struct Ranked {
  std::string fid;
  int best = 0;
  std::int64_t reached = 0;
  std::string name;
};

struct Puzzle {
  std::int64_t id = 0;
  std::string fid, answer, clue1, clue2, clue3, address;
  std::int64_t received_ms = 0;  // Unix time in milliseconds
};

// A score kept out of the list until a moderator looks at it.
struct Held {
  std::string fid;
  int score = 0;
  std::string name;
  std::int64_t at_ms = 0;
  int shown = -1;  // the best the list shows for the player, -1 for none
  std::string shown_name;
};

enum class Outcome { kAccepted, kHeld, kBanned };

// Scores that rise faster than levels can be played are held. 0 turns a rule off.
struct HoldRule {
  int rise = 60;                          // more than this many levels ...
  std::int64_t window_ms = 60 * 60 * 1000;  // ... within this of the previous accepted score
  int first = 400;                        // a first score above this
};

struct StorageOptions {
  std::chrono::milliseconds timeout{2000};
  HoldRule hold;
  int connections = 4;  // bounds the PostgreSQL pool; SQLite has one writer and one reader
};

struct StorageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// The database did not answer within the deadline, or could not be reached: nothing is
// known to have been committed.
struct StorageUnavailable : StorageError {
  using StorageError::StorageError;
};

class Storage {
 public:
  virtual ~Storage() = default;
  // Registers the player or notes that they came back.
  virtual void touch_player(const std::string& fid, std::int64_t now_ms) = 0;
  // Keeps the better of the stored and the new score and the latest name, unless the score
  // is held (stored aside, list unchanged) or the player banned (nothing stored).
  Outcome submit_score(const std::string& fid, int score, const std::string& name, std::int64_t now_ms);
  // The same without waiting: `done` is called once, on a thread of the storage's, with the
  // outcome once committed, or with the error (StorageUnavailable past the deadline).
  using Submitted = std::function<void(Outcome, std::exception_ptr)>;
  virtual void submit_score_async(const std::string& fid, int score, const std::string& name,
                                  std::int64_t now_ms, Submitted done) = 0;
  // The best `count` players who are not banned: score high to low, then who reached it first.
  virtual std::vector<Ranked> top(int count) = 0;
  virtual void add_puzzle(const Puzzle& p) = 0;
  virtual std::vector<Puzzle> puzzles() = 0;

  // Moderation. Each returns false when no player matched; each is recorded in the
  // database's moderation log with `now_ms`.
  virtual std::vector<Held> held() = 0;
  // action: "approve", "ban", "unban", "rename" (arg: the new name), "remove"
  virtual bool moderate(const std::string& action, const std::string& fid, const std::string& arg,
                        std::int64_t now_ms) = 0;

  // Returns once the database has answered a trivial query within the deadline; throws
  // StorageError if not.
  virtual void ping() = 0;

  // Called after each commit, before any of its writers returns, with the players whose
  // standing it may have changed (accepted scores only).
  void on_commit(std::function<void(const std::vector<Ranked>&)> f) { on_commit_ = std::move(f); }
  // Where database times and commit batches are counted (server/metrics.h), and whether the
  // database's own notices are logged (debug level); set before serving.
  void report_to(Metrics* m, bool debug_log = false) {
    metrics_ = m;
    debug_log_ = debug_log;
  }

 protected:
  Metrics* metrics_ = nullptr;
  bool debug_log_ = false;
  void committed(const std::vector<Ranked>& rows) {
    if (on_commit_ && !rows.empty()) on_commit_(rows);
  }

 private:
  std::function<void(const std::vector<Ranked>&)> on_commit_;
};

// "sqlite:PATH" or "postgresql://..." (also "postgres://..."). Throws StorageError.
std::unique_ptr<Storage> open_storage(const std::string& db, const StorageOptions& options);

std::unique_ptr<Storage> open_sqlite(const std::string& path, const StorageOptions& options = {});
std::unique_ptr<Storage> open_postgres(const std::string& conninfo, const StorageOptions& options);

}  // namespace q::server
