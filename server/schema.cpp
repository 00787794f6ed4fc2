#include "server/schema.h"

namespace q::server::sql {

namespace {
// Both databases' tables in one text: {big} is a 64-bit integer's type, {id} a key counted up.
const char* const kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS players (
  fid TEXT PRIMARY KEY,
  name TEXT NOT NULL DEFAULT '',
  best INTEGER,
  reached {big},
  first_seen {big} NOT NULL,
  last_seen {big} NOT NULL);
CREATE INDEX IF NOT EXISTS players_rank ON players (best DESC, reached ASC, fid ASC);
CREATE TABLE IF NOT EXISTS puzzles (
  id {id},
  fid TEXT NOT NULL,
  answer TEXT NOT NULL,
  clue1 TEXT NOT NULL,
  clue2 TEXT NOT NULL,
  clue3 TEXT NOT NULL,
  address TEXT NOT NULL,
  received_ms {big} NOT NULL);
CREATE TABLE IF NOT EXISTS moderation (
  at_ms {big} NOT NULL, action TEXT NOT NULL, fid TEXT NOT NULL, detail TEXT NOT NULL);
)SQL";

std::string replaced(std::string s, const std::string& from, const std::string& to) {
  for (std::size_t at; (at = s.find(from)) != std::string::npos;) s.replace(at, from.size(), to);
  return s;
}

std::string schema(const char* big, const char* id) {
  return replaced(replaced(kSchema, "{big}", big), "{id}", id);
}
}  // namespace

std::string sqlite_schema() { return schema("INTEGER", "INTEGER PRIMARY KEY AUTOINCREMENT"); }
// PostgreSQL numbers the bests from a sequence, which every server sharing the database draws on.
std::string postgres_schema() {
  return schema("BIGINT", "BIGSERIAL PRIMARY KEY") + "CREATE SEQUENCE IF NOT EXISTS reached_seq;\n";
}

const Column kAddedColumns[7] = {
    {"accepted_ms", "BIGINT"},  // when the last score that was not held arrived
    {"held", "INTEGER"},        // the held score, its name, arrival and place in time
    {"held_name", "TEXT"},
    {"held_ms", "BIGINT"},
    {"held_reached", "BIGINT"},
    {"banned", "INTEGER NOT NULL DEFAULT 0"},
    {"outcome", "INTEGER NOT NULL DEFAULT 0"},  // of the last submission, for RETURNING
};

const char* const kTouch =
    "INSERT INTO players (fid, first_seen, last_seen) VALUES ($1, $2, $2) "
    "ON CONFLICT (fid) DO UPDATE SET last_seen = excluded.last_seen";

// One statement decides everything from the stored row, so the decision and the write are
// one step on either database. Every right-hand side sees the row as it was.
#define HOLD                                                                         \
  "(CASE WHEN best IS NULL THEN $5 > 0 AND $2 > $5 "                                 \
  "ELSE $6 > 0 AND $2 - best > $6 AND accepted_ms IS NOT NULL AND $4 - accepted_ms < $7 END)"
#define HOLD_IT "banned = 0 AND " HOLD " AND (held IS NULL OR $2 > held)"
#define ACCEPT "banned = 0 AND NOT " HOLD
#define IMPROVE ACCEPT " AND (best IS NULL OR $2 > best)"
const char* const kSubmit =
    "UPDATE players SET "
    "outcome = CASE WHEN banned <> 0 THEN 2 WHEN " HOLD " THEN 1 ELSE 0 END, "
    "held = CASE WHEN " HOLD_IT " THEN $2 ELSE held END, "
    "held_name = CASE WHEN " HOLD_IT " THEN $3 ELSE held_name END, "
    "held_ms = CASE WHEN " HOLD_IT " THEN $4 ELSE held_ms END, "
    "held_reached = CASE WHEN " HOLD_IT " THEN {next} ELSE held_reached END, "
    "best = CASE WHEN " IMPROVE " THEN $2 ELSE best END, "
    "reached = CASE WHEN " IMPROVE " THEN {next} ELSE reached END, "
    "name = CASE WHEN " ACCEPT " THEN $3 ELSE name END, "
    "accepted_ms = CASE WHEN " ACCEPT " THEN $4 ELSE accepted_ms END, "
    "last_seen = $4 "
    "WHERE fid = $1 RETURNING outcome, best, reached, name";
#undef IMPROVE
#undef ACCEPT
#undef HOLD_IT
#undef HOLD

const char* const kTop =
    "SELECT fid, best, reached, name FROM players WHERE best IS NOT NULL AND banned = 0 "
    "ORDER BY best DESC, reached ASC, fid ASC LIMIT $1";
const char* const kAddPuzzle =
    "INSERT INTO puzzles (fid, answer, clue1, clue2, clue3, address, received_ms) "
    "VALUES ($1, $2, $3, $4, $5, $6, $7)";
const char* const kPuzzles =
    "SELECT id, fid, answer, clue1, clue2, clue3, address, received_ms FROM puzzles ORDER BY id";
const char* const kHeld =
    "SELECT fid, held, held_name, held_ms, best, name FROM players WHERE held IS NOT NULL "
    "ORDER BY held_ms, fid";

// The held score goes up only if it beats the best shown; its name only if it came later.
const char* const kApprove =
    "UPDATE players SET "
    "best = CASE WHEN best IS NULL OR held > best THEN held ELSE best END, "
    "reached = CASE WHEN best IS NULL OR held > best THEN held_reached ELSE reached END, "
    "name = CASE WHEN accepted_ms IS NULL OR held_ms > accepted_ms THEN held_name ELSE name END, "
    "accepted_ms = CASE WHEN accepted_ms IS NULL OR held_ms > accepted_ms THEN held_ms "
    "ELSE accepted_ms END, "
    "held = NULL, held_name = NULL, held_ms = NULL, held_reached = NULL "
    "WHERE fid = $1 AND held IS NOT NULL RETURNING fid";
// A fid never seen is banned too, before its first score.
const char* const kBan =
    "INSERT INTO players (fid, first_seen, last_seen, banned) VALUES ($1, $2, $2, 1) "
    "ON CONFLICT (fid) DO UPDATE SET banned = 1 RETURNING fid";
const char* const kUnban = "UPDATE players SET banned = 0 WHERE fid = $1 RETURNING fid";
const char* const kRename = "UPDATE players SET name = $2 WHERE fid = $1 RETURNING fid";
// The scores go; the record of the player (and any ban) stays.
const char* const kRemove =
    "UPDATE players SET best = NULL, reached = NULL, accepted_ms = NULL, held = NULL, "
    "held_name = NULL, held_ms = NULL, held_reached = NULL WHERE fid = $1 RETURNING fid";
const char* const kLogAction =
    "INSERT INTO moderation (at_ms, action, fid, detail) VALUES ($1, $2, $3, $4)";

std::string with_next(const char* text, const std::string& next) { return replaced(text, "{next}", next); }

std::string for_sqlite(const std::string& text) {
  std::string s = text;
  for (char& c : s)
    if (c == '$') c = '?';
  return s;
}

}  // namespace q::server::sql
