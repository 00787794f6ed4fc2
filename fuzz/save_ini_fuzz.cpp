// save.ini as the store reads it: any bytes parse, every number lands within the range the
// game keeps, and what is written reads back the same, through the store and through a
// fresh parse of the written text.
#include <algorithm>
#include <string>
#include <string_view>

#include "fuzz/fuzz.h"
#include "platform/headless/headless.h"
#include "store/save_store.h"

namespace {
using q::IniStore;

bool same(const IniStore::Contents& a, const IniStore::Contents& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].name != b[i].name || a[i].values != b[i].values) return false;
  return true;
}
}  // namespace

FUZZ_TARGET {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (bool truncated : {false, true}) {
    IniStore::Contents c = IniStore::parse(text, truncated);
    std::size_t keys = 0;
    for (const auto& s : c) {
      keys += s.values.size();
      for (const auto& [k, v] : s.values) FUZZ_CHECK(v >= -IniStore::kLargest && v <= IniStore::kLargest);
    }
    FUZZ_CHECK(keys <= IniStore::kMaxOtherKeys);
    const std::string written = IniStore::format(c);
    FUZZ_CHECK(same(IniStore::parse(written), c));
  }

  // Through the store: read every key the game knows, write them all back, read again.
  q::MemoryFiles files;
  files.files[q::kSaveFile] = std::string(text);
  IniStore store(files);
  const char* keys[] = {"lv", "lv_en", "gold", "sound", "vote"};
  double before[5];
  for (int i = 0; i < 5; ++i) before[i] = q::save_read(store, keys[i], -1);
  const double gold = store.has(q::kSaveFile, q::kSaveSection, "gold") ? before[2] : 0;
  q::setgold(store, 50);
  for (int i = 0; i < 5; ++i) q::save_write(store, keys[i], q::save_read(store, keys[i], -1));
  IniStore fresh(files);
  for (int i = 0; i < 5; ++i) {
    const double expect = i == 2 ? std::max(-IniStore::kLargest, gold - 50) : before[i];
    FUZZ_CHECK(q::save_read(fresh, keys[i], -2) == expect);
  }
  return 0;
}
