#include "server/storage.h"

namespace q::server {

std::unique_ptr<Storage> open_storage(const std::string& spec, int connections) {
  if (spec.rfind("sqlite:", 0) == 0) return open_sqlite(spec.substr(7));
  if (spec.rfind("postgresql://", 0) == 0 || spec.rfind("postgres://", 0) == 0)
    return open_postgres(spec, connections);
  throw StorageError("--db takes sqlite:PATH or postgresql://...");
}

}  // namespace q::server
