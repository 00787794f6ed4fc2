#include "server/storage.h"

namespace q::server {

std::unique_ptr<Storage> open_storage(const std::string& db, int connections) {
  if (db.rfind("sqlite:", 0) == 0) return open_sqlite(db.substr(7));
  if (db.rfind("postgresql://", 0) == 0 || db.rfind("postgres://", 0) == 0)
    return open_postgres(db, connections);
  throw StorageError("--db takes sqlite:PATH or postgresql://...");
}

}  // namespace q::server
