// The INI file store: numbers by section and key in small text files of the data folder.
// Hand-written: it must write each change durably at once, which no INI library here does.
// Keeps each file's parsed contents in memory; every write goes to disk before it returns,
// so every read sees the latest write.
#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"

namespace q {

class IniStore {
 public:
  explicit IniStore(Files& files) : files_(files) {}

  double read(const std::string& file, const std::string& section, const std::string& key, double fallback);
  bool has(const std::string& file, const std::string& section, const std::string& key);
  // Returns false when the file could not be stored (the value is kept in memory all the same).
  bool write(const std::string& file, const std::string& section, const std::string& key, double value);
  // Several writes stored as one file write.
  bool write_all(const std::string& file, const std::string& section,
                 const std::vector<std::pair<std::string, double>>& values);
  bool exists(const std::string& file) { return files_.exists(file); }
  void forget() { cache_.clear(); }  // drops the cache, so the next read parses the file again

  // Parsing and formatting, exposed for tests and benchmarks.
  struct Section {
    std::string name;
    std::vector<std::pair<std::string, double>> values;
  };
  using Contents = std::vector<Section>;
  static Contents parse(const std::string& text);
  static std::string format(const Contents& contents);
  static std::string format_number(double v);

 private:
  Contents& load(const std::string& file);
  Files& files_;
  std::map<std::string, Contents> cache_;
};

}  // namespace q
