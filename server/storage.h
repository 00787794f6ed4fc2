// The score server's database behind one small interface: SQLite for one machine, PostgreSQL
// when several server processes share one database. Every write is committed before it returns.
#pragma once
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace q::server {

class Metrics;

struct TopRow {
  std::string fid;
  int score = 0;
  std::string name;
};

struct Puzzle {
  std::int64_t id = 0;
  std::string fid, answer, clue1, clue2, clue3, address;
  std::int64_t received_ms = 0;  // Unix time in milliseconds
};

struct StorageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Storage {
 public:
  virtual ~Storage() = default;
  // Registers the player or notes that they came back.
  virtual void touch_player(const std::string& fid, std::int64_t now_ms) = 0;
  // Keeps the better of the stored and the new score and always the latest name. Returns
  // whether anything the top list shows changed.
  virtual bool submit_score(const std::string& fid, int score, const std::string& name,
                            std::int64_t now_ms) = 0;
  // The best `count` players: score high to low, then who reached their score first.
  virtual std::vector<TopRow> top(int count) = 0;
  virtual void add_puzzle(const Puzzle& p) = 0;
  virtual std::vector<Puzzle> puzzles() = 0;
  // True when other processes may write the same database, so caches must not live long.
  virtual bool shared() const = 0;
  // Returns once the database has answered a trivial query; throws StorageError if it fails.
  virtual void ping() = 0;

  // Where database times and commit batches are counted (server/metrics.h); set before serving.
  void report_to(Metrics* m) { metrics_ = m; }

 protected:
  Metrics* metrics_ = nullptr;
};

// "sqlite:PATH" or "postgresql://..." (also "postgres://..."). Throws StorageError.
// `connections` bounds the PostgreSQL pool; SQLite uses one writer whatever it is.
std::unique_ptr<Storage> open_storage(const std::string& db, int connections);

std::unique_ptr<Storage> open_sqlite(const std::string& path);
std::unique_ptr<Storage> open_postgres(const std::string& conninfo, int connections);

}  // namespace q::server
