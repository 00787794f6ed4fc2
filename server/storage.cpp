/*
 * Makes a blocking call out of the callback form of score submission, and picks the database
 * backend from the prefix of its address.
 */
#include "server/storage.h"

#include <future>

namespace q::server {

Outcome Storage::submit_score(const std::string& fid, int score, const std::string& name,
                              std::int64_t now_ms) {
  // Shared because std::function needs a copyable callable, while a promise can only be moved.
  auto told = std::make_shared<std::promise<Outcome>>();
  auto outcome = told->get_future();
  submit_score_async(fid, score, name, now_ms, [told](Outcome o, std::exception_ptr e) {
    if (e) told->set_exception(std::move(e));
    else told->set_value(o);
  });
  // Blocks until the callback has run, and rethrows the error it was given.
  return outcome.get();
}

std::unique_ptr<Storage> open_storage(const std::string& db, const StorageOptions& options) {
  if (db.rfind("sqlite:", 0) == 0) return open_sqlite(db.substr(7), options);
  if (db.rfind("postgresql://", 0) == 0 || db.rfind("postgres://", 0) == 0)
    return open_postgres(db, options);
  throw StorageError("--db takes sqlite:PATH or postgresql://...");
}

}  // namespace q::server
