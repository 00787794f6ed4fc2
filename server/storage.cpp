#include "server/storage.h"

namespace q::server {

std::unique_ptr<Storage> open_storage(const std::string& db, const StorageOptions& options) {
  if (db.rfind("sqlite:", 0) == 0) return open_sqlite(db.substr(7), options);
  if (db.rfind("postgresql://", 0) == 0 || db.rfind("postgres://", 0) == 0)
    return open_postgres(db, options);
  throw StorageError("--db takes sqlite:PATH or postgresql://...");
}

}  // namespace q::server
