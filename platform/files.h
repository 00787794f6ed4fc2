// The per-user data folder: whole files read and written by name (no paths).
#pragma once
#include <optional>
#include <string>

namespace q {

class Files {
 public:
  virtual ~Files() = default;
  virtual std::optional<std::string> read(const std::string& name) = 0;
  // Stores the whole file at once: afterwards the file holds either its old or its new bytes.
  virtual bool write(const std::string& name, const std::string& bytes) = 0;
  virtual bool exists(const std::string& name) = 0;
};

}  // namespace q
