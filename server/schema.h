// The tables and statements both databases share, written once in PostgreSQL's "$1" form;
// for_sqlite() turns them into SQLite's. The benchmark's reference program uses them too, so
// it does exactly the server's work.
#pragma once
#include <string>

namespace q::server::sql {

std::string sqlite_schema();
std::string postgres_schema();

// Columns added since the first release, for databases made before them.
struct Column {
  const char* name;
  const char* type;
};
extern const Column kAddedColumns[7];

extern const char* const kTouch;    // $1 fid, $2 now
// $1 fid, $2 score, $3 name, $4 now, $5 hold first, $6 hold rise, $7 hold window;
// {next} is where a new "reached" comes from. Returns outcome (0 accepted, 1 held,
// 2 banned), best, reached, name.
extern const char* const kSubmit;
extern const char* const kTop;      // $1 count
extern const char* const kAddPuzzle;
extern const char* const kPuzzles;
extern const char* const kHeld;
// Moderation: each returns the fid when it matched. $1 fid, $2 now (ban), $2 name (rename).
extern const char* const kApprove;
extern const char* const kBan;
extern const char* const kUnban;
extern const char* const kRename;
extern const char* const kRemove;
extern const char* const kLogAction;  // $1 now, $2 action, $3 fid, $4 detail

// "$N" becomes "?N" and {next} becomes the given expression.
std::string with_next(const char* text, const std::string& next);
std::string for_sqlite(const std::string& text);

}  // namespace q::server::sql
