/*
 * Serves reads from files_, the copy in memory, and passes each write on to the page's store. A
 * name in broken_ exists but fails read_at_most() until a write replaces it. Problems wait in
 * pending_ until take_problem() collects them.
 */
#include "platform/web/web_files.h"

#include <utility>

#include "platform/web/js_bridge.h"

namespace q {

void WebFiles::unreadable(const std::string& name, const std::string& reason) {
  broken_.insert(name);
  report(FileProblem::Kind::read, name, reason);
}

std::optional<std::string> WebFiles::read(const std::string& name) {
  auto it = files_.find(name);
  if (it == files_.end()) return std::nullopt;
  return it->second;
}

FileRead WebFiles::read_at_most(const std::string& name, std::size_t limit) {
  FileRead r;
  if (broken_.count(name)) {
    r.status = FileRead::Status::failed;
    return r;
  }
  auto it = files_.find(name);
  if (it == files_.end()) return r;
  r.status = FileRead::Status::ok;
  // A limit of 4 on a 10-byte file gives 4 bytes with truncated set; a file of exactly 4 bytes
  // comes back whole, not truncated.
  r.truncated = it->second.size() > limit;
  r.bytes = it->second.substr(0, limit);
  return r;
}

bool WebFiles::write(const std::string& name, const std::string& bytes) {
  files_[name] = bytes;
  broken_.erase(name);  // the store only writes over what it could read, or chose to replace
  qw_file_put(name.c_str(), bytes.data(), int(bytes.size()));
  return true;
}

void WebFiles::write_failed(const std::string& name, const std::string& reason) {
  report(FileProblem::Kind::write, name, reason);
}

void WebFiles::report(FileProblem::Kind kind, const std::string& name, const std::string& reason) {
  auto& slot = pending_[kind == FileProblem::Kind::read ? 0 : 1];
  // The first problem of a kind is kept, and later ones are dropped until it has been taken.
  if (!slot) slot = FileProblem{kind, name, reason};
}

std::optional<FileProblem> WebFiles::take_problem() {
  for (auto& slot : pending_)
    if (slot) return std::exchange(slot, std::nullopt);
  return std::nullopt;
}

}  // namespace q
