// The data folder in the browser: IndexedDB, loaded whole into memory before the game starts
// and written behind, one transaction per write (a write lands whole or not at all).
//  - supports: reads from memory; a stored value that is no file reads as failed, as an
//    unreadable file does on a disk; a write that fails later is reported by take_problem().
//  - lacks: nothing; "one game per folder" is the page's Web Lock, taken before loading.
#pragma once
#include <map>
#include <optional>
#include <set>
#include <string>

#include "platform/files.h"

namespace q {

class WebFiles : public Files {
 public:
  // [Loading] before the game starts.
  void loaded(const std::string& name, std::string bytes) { files_[name] = std::move(bytes); }
  void unreadable(const std::string& name, const std::string& reason);

  std::optional<std::string> read(const std::string& name) override;
  bool write(const std::string& name, const std::string& bytes) override;
  bool exists(const std::string& name) override { return files_.count(name) || broken_.count(name); }
  FileRead read_at_most(const std::string& name, std::size_t limit) override;
  std::optional<FileProblem> take_problem() override;

  // [Write-behind] the store's answer for one write.
  void write_failed(const std::string& name, const std::string& reason);

 private:
  void report(FileProblem::Kind kind, const std::string& name, const std::string& reason);
  std::map<std::string, std::string> files_;
  std::set<std::string> broken_;
  std::optional<FileProblem> pending_[2];  // by kind, as on the desktop
};

}  // namespace q
