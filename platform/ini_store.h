// The INI file store: numbers by section and key in small text files of the data folder.
// Hand-written: it must write each change durably at once and survive damaged or hostile
// files, which no INI library here does.
// Keeps each file's parsed contents in memory; every write goes to disk before it returns,
// so every read sees the latest write. A file that could not be read is never written over:
// play goes on from memory and the read is tried again at the next operation. A file read
// but not fully understood (cut by the limit, undecodable, or holding lines that are no
// section, key or comment) is kept as NAME.damaged-YYYYMMDD-HHMMSS before the first write
// over it; until that copy is made nothing is written.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/files.h"

namespace q {

class IniStore {
 public:
  // Numbers are held within ±kLargest: the most the game can show, and far from where a
  // double stops holding whole numbers exactly.
  static constexpr double kLargest = 999'999'999;
  // A file larger than this is damaged: only its first part is read.
  static constexpr std::size_t kMaxBytes = 4u << 20;
  // Keys kept beside the ones a file is known to hold.
  static constexpr std::size_t kMaxOtherKeys = 256;

  // The keys a file is known to hold, kept whatever else it holds.
  struct Known {
    std::string section;
    std::vector<std::string> keys;
  };

  explicit IniStore(Files& files) : files_(files) {}

  // Takes effect from the file's next read; `known` must outlive the store.
  void expect(const std::string& file, const Known& known) { known_.try_emplace(file, &known); }
  double read(const std::string& file, const std::string& section, const std::string& key, double fallback);
  bool has(const std::string& file, const std::string& section, const std::string& key);
  // Returns false when the file was not stored (the value is kept in memory all the same).
  bool write(const std::string& file, const std::string& section, const std::string& key, double value);
  // Several writes stored as one file write.
  bool write_all(const std::string& file, const std::string& section,
                 const std::vector<std::pair<std::string, double>>& values);
  bool exists(const std::string& file) { return files_.exists(file); }
  void forget() { cache_.clear(); }  // drops the cache, so the next read parses the file again

  // Parsing and formatting, exposed for tests, benchmarks and the driver's state.
  struct Section {
    std::string name;
    std::vector<std::pair<std::string, double>> values;  // in file order
    const double* find(std::string_view key) const;
    void set(const std::string& key, double value);
    std::unordered_map<std::string, std::size_t> index = {};  // key -> place in values
  };
  using Contents = std::vector<Section>;
  // `truncated`: the text is the first part of a larger file, so its last line may be cut.
  // Takes CR, LF and CRLF endings, UTF-8 with or without byte-order marks and UTF-16 with
  // one. `understood`, when given, says whether a rewrite would keep everything the text holds.
  static Contents parse(std::string_view text, bool truncated = false, const Known* known = nullptr,
                        bool* understood = nullptr);
  // The name a damaged file's bytes are kept under, for a time in seconds since the epoch.
  static std::string damaged_name(const std::string& file, long long when);
  static std::string format(const Contents& contents);
  static std::string format_number(double v);
  // A value as this file holds it: a decimal number, optionally quoted, followed by nothing
  // but spaces and a comment; clamped to ±kLargest.
  static std::optional<double> parse_number(std::string_view text);

 private:
  struct File {
    Contents contents;
    bool loaded = false;  // read, or found absent; until then nothing is written
    bool damaged = false;  // its bytes must be kept before it is written over
  };
  bool keep_damaged(const std::string& file);
  File& load(const std::string& file);
  Files& files_;
  std::unordered_map<std::string, File> cache_;
  std::unordered_map<std::string, const Known*> known_;
};

}  // namespace q
