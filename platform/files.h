// The per-user data folder: whole files read and written by name (no paths).
#pragma once
#include <cstddef>
#include <optional>
#include <string>

namespace q {

// How a bounded read went. Only `absent` (no such file) means there is nothing saved.
struct FileRead {
  enum class Status { ok, absent, failed };
  Status status = Status::absent;
  std::string bytes;
  bool truncated = false;  // the file holds more than was asked for: bytes are its first part
};

// Trouble the player should hear of: the game goes on from memory while it lasts.
struct FileProblem {
  // kept: the file was not fully understood, and its bytes were kept before it was rewritten.
  enum class Kind { read, write, kept };
  Kind kind = Kind::read;
  std::string name;    // the file
  std::string reason;  // in a few words, e.g. "Permission denied"; for kept, where the copy is
};

class Files {
 public:
  virtual ~Files() = default;
  virtual std::optional<std::string> read(const std::string& name) = 0;
  // Stores the whole file at once: afterwards the file holds either its old or its new bytes.
  virtual bool write(const std::string& name, const std::string& bytes) = 0;
  virtual bool exists(const std::string& name) = 0;
  // At most `limit` bytes. Stores that cannot fail need not override it.
  virtual FileRead read_at_most(const std::string& name, std::size_t limit) {
    FileRead r;
    if (auto text = read(name)) {
      r.status = FileRead::Status::ok;
      r.truncated = text->size() > limit;
      r.bytes = text->substr(0, limit);
    }
    return r;
  }
  // Keeps the bytes of `name` as they stand under the new name `copy`, durably, before
  // `name` is written over. False when no copy could be made (or `copy` exists).
  virtual bool keep_copy(const std::string& name, const std::string& copy) {
    auto bytes = read(name);
    return bytes && !exists(copy) && write(copy, *bytes);
  }
  // The oldest problem not yet taken, if any; one of each kind is kept until taken.
  virtual std::optional<FileProblem> take_problem() { return std::nullopt; }
};

}  // namespace q
